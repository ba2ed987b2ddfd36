/*
 * Passes the scene name to the world's background loader together with the minimum display time,
 * which the component's data can set.
 */
#include "game/screens/LoadingScreen.h"

#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LoadingScreen, [](LoadingScreen& c, FieldReader& f) {
    f("minDisplaySeconds", c.minDisplaySeconds);
});

void LoadingScreen::Load(const std::string& scene) {
    engine::World::LoadSceneInBackground(scene, minDisplaySeconds);
}

} // namespace game
