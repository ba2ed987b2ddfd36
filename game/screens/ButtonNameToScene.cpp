/*
 * Hands every button passed to Init the same do-nothing click function, built on first use and
 * dropped from the cache when statics are reset.
 */
#include "game/screens/ButtonNameToScene.h"

#include <functional>
#include <memory>

#include "engine/core/Statics.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Button.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(ButtonNameToScene);

namespace {
// Made once and shared by every button given it.
std::shared_ptr<std::function<void()>>& CachedListener() {
    static std::shared_ptr<std::function<void()>> listener;
    return listener;
}
const bool kStaticsRegistered = (engine::Statics::OnReset([] { CachedListener().reset(); }), true);
} // namespace

void ButtonNameToScene::Init(engine::Button& button, engine::Text*) {
    (void)kStaticsRegistered;
    auto& listener = CachedListener();
    if (!listener) listener = std::make_shared<std::function<void()>>([] {});
    // The closure holds its own share, so resetting the cache leaves listeners already attached
    // callable.
    button.onClick.AddListener([shared = listener] { (*shared)(); });
}

} // namespace game
