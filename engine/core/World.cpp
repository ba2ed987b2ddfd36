#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/WorldState.h"

namespace engine {

World::State& World::MakeInstance() {
    static State state;
    return state;
}

void World::AddPhaseCallback(Phase phase, PhaseCallback callback) {
    Instance().phases[static_cast<int>(phase)].push_back(std::move(callback));
}

void World::SetPhaseEnabled(Phase phase, bool enabled) {
    isPhaseDisabled[static_cast<int>(phase)] = !enabled;
}

void World::SetBeforeGuiHook(std::function<void(Component&)> hook) { Instance().beforeGui = std::move(hook); }

void World::Reset() {
    State& s = Instance();
    s.batches.clear();
    for (Object* o : Roots()) Destroy(o);
    FreeDestroyed();
    for (RoutineEntry* e : s.routines)
        if (e->root && !e->running) e->root.destroy();
    s.routines.clear();
    s.entries.clear();
    s.freeEntries.clear();
    s.routinesNeedCompaction = false;
    s.objects.clear();
    s.updates.clear();
    s.lates.clear();
    s.guis.clear();
    s.startPending.clear();
    s.transformQueue.clear();
    isTransformChangeQueued = false;
    s.sceneName.clear();
    s.pending = State::PendingSwitch{};
    s.hold = false;
    s.afterLoad.clear();
    s.quit = false;
    s.builder = nullptr;
    s.preloader = nullptr;
    for (bool& off : isPhaseDisabled) off = false;
}

} // namespace engine
