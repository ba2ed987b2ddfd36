#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/WorldState.h"

namespace engine {

World::State& World::MakeInstance() {
    static State state;
    transformQueue = &state.transformQueue;
    return state;
}

void World::AddPhaseCallback(Phase phase, PhaseCallback callback) {
    Instance().phases[static_cast<int>(phase)].push_back(std::move(callback));
}

void World::SetPhaseEnabled(Phase phase, bool enabled) {
    isPhaseDisabled[static_cast<int>(phase)] = !enabled;
}

void World::SetBeforeGuiHook(std::function<void(Component&)> hook) { Instance().beforeGui = std::move(hook); }

void World::ReserveLists(const ListRoom& room) {
    State& s = Instance();
    s.objects.reserve(room.objects);
    HandleTable::Reserve(room.handles);
    s.updates.items.reserve(room.updates);
    s.lates.items.reserve(room.lates);
    s.guis.items.reserve(room.guis);
    // A round of first-frame hooks moves the waiting list through these two and back.
    for (auto* list : {&s.startPending, &s.startRound, &s.startKeep}) list->reserve(room.starting);
    s.transformQueue.reserve(room.moved);
    s.entries.reserve(room.routines);
    s.freeEntries.reserve(room.routines);
    s.routines.reserve(room.routines);
    RoutineEntry::wakeTimes.reserve(room.routines);
    RoutineEntry::runWakes.reserve(room.routines / RoutineEntry::kWakeRun + 1);
    // A batch's list, the destroyed objects' list and the walks' scratch lists trade places with each
    // other (and so their memory): every one of them gets the same room, and there are enough of them
    // that none is made new in play.
    s.freeObjects.reserve(room.walk);
    s.batches.reserve(room.walks);
    s.spareBatches.reserve(room.walks);
    while (s.spareBatches.size() < room.walks) s.spareBatches.emplace_back();
    for (std::vector<Object*>& spare : s.spareBatches) spare.reserve(room.walk);
    ScratchVector<Object*>::Keep(room.walks, room.walk);
    ScratchVector<Node*>::Keep(room.walks, room.walkStack);
}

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
    for (HookList* list : {&s.updates, &s.lates, &s.guis}) {
        list->items.clear();
        list->next = 0;
        list->passed = 0;
    }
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
