/*
 * Runs one routine from OnStart: it sleeps for the configured delay, requests the typed load, and
 * asks for the preloader right after.
 */
#include "game/screens/Logo.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Logo,
                            [](Logo& c, FieldReader& f) { f("nextScene", c.nextScene)("delay", c.delay); });

void Logo::OnStart() {
    StartRoutine(Process());
}

engine::Routine Logo::Process() {
    co_await engine::Seconds(delay);
    Manager::LoadScene(nextScene, 2);
    Manager::SetPreloader();
}

} // namespace game
