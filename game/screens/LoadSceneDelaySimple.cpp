/*
 * A one-shot timer: OnStart launches a routine that sleeps for the configured delay and then hands
 * the configured scene name to the manager.
 */
#include "game/screens/LoadSceneDelaySimple.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LoadSceneDelaySimple, [](LoadSceneDelaySimple& c, FieldReader& f) {
    f("nextScene", c.nextScene)("delay", c.delay);
});

void LoadSceneDelaySimple::OnStart() {
    StartRoutine(Process());
}

engine::Routine LoadSceneDelaySimple::Process() {
    co_await engine::Seconds(delay);
    Manager::LoadScene(nextScene);
}

} // namespace game
