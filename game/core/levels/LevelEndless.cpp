/*
 * Marks the manager as endless, collects the child waves, and only then starts the routine that
 * waits five seconds and runs them, since the run needs them collected.
 */
#include "game/core/levels/LevelEndless.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LevelEndless);

void LevelEndless::OnStart() {
    if (Manager* mgr = Manager::m.Get()) mgr->isEndless = true;
    Init();
    StartRoutine(Process());
}

void LevelEndless::Init() {
    waves.Collect(GetObject(), false);
}

engine::Routine LevelEndless::Process() {
    co_await engine::Seconds(5.f);
    co_await waves.Run();
}

} // namespace game
