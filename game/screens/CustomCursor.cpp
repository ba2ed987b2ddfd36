#include "game/screens/CustomCursor.h"

#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CustomCursor, [](CustomCursor& c, FieldReader& f) {
    f("isLocked", c.isLocked);
    std::string normal, active;
    f("cursorNormal", normal)("cursorActive", active);
    if (!normal.empty()) c.cursorNormal = engine::Texture::Load(normal);
    if (!active.empty()) c.cursorActive = engine::Texture::Load(active);
});

void CustomCursor::OnStart() {
    engine::World::Keep(&GetObject());
}

void CustomCursor::Set(bool) {
    // The screens call this as they show and hide; the system cursor stays as it is.
}

void CustomCursor::SetCursor(const std::shared_ptr<engine::Texture>&) {
    // Nothing calls this, and the engine offers no cursor image; the system cursor stays.
}

} // namespace game
