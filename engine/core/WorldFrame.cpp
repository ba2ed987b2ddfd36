#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/WorldState.h"

namespace engine {

// ---------------------------------------------------------------- frame

namespace {
constexpr uint8_t kPassHooks = Component::kHookUpdate | Component::kHookLate | Component::kHookGui;
constexpr size_t kCacheLine = 64;
// How many entries ahead of the one it calls a pass asks for a component's lines (see RunPhase).
constexpr size_t kAskAhead = 4;

bool SerialBefore(const Component* a, uint64_t serial) { return a->Serial() < serial; }

void Insert(HookList& list, Component* c) {
    auto& items = list.items;
    auto at = std::lower_bound(items.begin(), items.end(), c->Serial(), SerialBefore);
    // One that comes back behind the pass (or is the one the pass is in) waits for the next pass.
    if (c->Serial() <= list.passed) ++list.next;
    items.insert(at, c);
}

void Remove(HookList& list, Component* c) {
    auto& items = list.items;
    auto at = std::lower_bound(items.begin(), items.end(), c->Serial(), SerialBefore);
    assert(at != items.end() && *at == c);
    if (static_cast<size_t>(at - items.begin()) < list.next) --list.next;
    items.erase(at);
}

// Visits, in hook order, what can run; what joins or leaves the list during the pass is seen at the point
// the pass reaches its place, as a walk over every hooked component would see it. One hooked in during the
// pass is reached with an activation after the pass's stamp, and left for the next pass.
template <class Fn>
void RunPhase(HookList& list, uint32_t stamp, Fn&& call) {
    list.next = 0;
    while (list.next < list.items.size()) {
        // The components lie apart, one block each, and the pass is the first to touch them in a frame:
        // each call would wait for its component's first line (its table, its stamp) and then for its
        // second (a unit's own fields run on into it). Their addresses are in the list, so they are asked
        // for a few calls ahead, a unit's step each, which covers the wait. On the peak frame two ahead
        // came too late to gain anything, and eight no longer gained either. A hint only: the list is read
        // within its size, and nothing waits on what is asked for or changes with it.
        if (const size_t ahead = list.next + kAskAhead; ahead < list.items.size()) {
            const char* lines = reinterpret_cast<const char*>(list.items[ahead]);
            __builtin_prefetch(lines);
            __builtin_prefetch(lines + kCacheLine);
        }
        Component* c = list.items[list.next];
        ++list.next;
        list.passed = c->Serial();
        call(c, stamp);
    }
    list.next = 0;
    list.passed = 0;
}
} // namespace

void World::Relist(State& s, Component* c) {
    uint8_t want = 0;
    if (!c->destroyed && c->enabled && c->object->ActiveInHierarchy()) want = c->hooks & kPassHooks;
    const uint8_t change = want ^ c->listed;
    if (!change) return;
    const auto apply = [&](uint8_t hook, HookList& list) {
        if (!(change & hook)) return;
        if (want & hook) Insert(list, c);
        else Remove(list, c);
    };
    apply(Component::kHookUpdate, s.updates);
    apply(Component::kHookLate, s.lates);
    apply(Component::kHookGui, s.guis);
    c->listed = want;
}

void World::ComponentEnabledChanged(Component* c) { Relist(Instance(), c); }

void World::RunPhaseCallbacks(State& s, Phase phase) {
    if (isPhaseDisabled[static_cast<int>(phase)]) return;
    for (auto& cb : s.phases[static_cast<int>(phase)]) cb();
}

void World::Step(double realDelta) {
    State& s = Instance();
    RunPhaseCallbacks(s, Phase::Input);
    Clock::Advance(realDelta);
    RunPhaseCallbacks(s, Phase::UiEvents);

    // First-frame hooks, in rounds until nothing that can run is pending.
    for (;;) {
        if (s.startPending.empty()) break;
        s.startRound.swap(s.startPending);
        s.startPending.clear();
        s.startKeep.clear();
        bool ran = false;
        for (Component* c : s.startRound) {
            if (c->destroyed) continue;
            Object* o = c->object;
            if (!c->created || !o->ActiveInHierarchy() || !o->hooksActive) {
                s.startKeep.push_back(c);
                continue;
            }
            c->MarkStarted();
            c->OnStart();
            ran = true;
        }
        s.startRound.clear();
        s.startKeep.insert(s.startKeep.end(), s.startPending.begin(), s.startPending.end());
        s.startPending.swap(s.startKeep);
        if (!ran) break;
    }

    const uint32_t updateStamp = s.activationCounter;
    RunPhase(s.updates, updateStamp, [](Component* c, uint32_t stamp) {
        if (c->activationStamp > stamp) return;
        c->OnUpdate();
    });
    RunRoutinePhase(false);
    RunPhaseCallbacks(s, Phase::Animation);
    const uint32_t lateStamp = s.activationCounter;
    RunPhase(s.lates, lateStamp, [](Component* c, uint32_t stamp) {
        if (c->activationStamp > stamp) return;
        c->OnLateUpdate();
    });
    RunPhaseCallbacks(s, Phase::Render);
    const uint32_t guiStamp = s.activationCounter;
    RunPhase(s.guis, guiStamp, [&s](Component* c, uint32_t stamp) {
        if (c->activationStamp > stamp) return;
        if (s.beforeGui) s.beforeGui(*c);
        c->OnGui();
    });
    RunPhaseCallbacks(s, Phase::AfterFrame);
    RunRoutinePhase(true);
    EndFrame();
}

void World::RunFrames(int count) {
    for (int i = 0; i < count && !Instance().quit; ++i) Step(0.0);
}

bool World::RunUntil(const std::function<bool()>& predicate, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (predicate()) return true;
        Step(0.0);
    }
    return predicate();
}

void World::FreeDestroyed() {
    State& s = Instance();
    if (!s.componentsDestroyed && s.freeObjects.empty()) return;
    auto dead = [](Component* c) { return c->destroyed; };
    // The passes' lists lost their destroyed ones at once.
    s.startPending.erase(std::remove_if(s.startPending.begin(), s.startPending.end(), dead), s.startPending.end());
    s.afterLoad.erase(
        std::remove_if(s.afterLoad.begin(), s.afterLoad.end(),
                       [](const State::Subscriber& sub) { return !HandleTable::Resolve(sub.component); }),
        s.afterLoad.end());
    if (!s.freeObjects.empty()) {
        s.objects.erase(std::remove_if(s.objects.begin(), s.objects.end(), [](Object* o) { return o->destroyed; }),
                        s.objects.end());
        s.transformQueue.erase(std::remove_if(s.transformQueue.begin(), s.transformQueue.end(),
                                              [](Object* o) { return o->destroyed; }),
                               s.transformQueue.end());
        // The list trades places with a kept one, so that neither gives its memory up.
        ScratchVector<Object*> doomed;
        doomed->swap(s.freeObjects);
        for (Object* o : *doomed) delete o;
    }
    s.freeComponents.clear();
    s.componentsDestroyed = false;
}

void World::EndFrame() {
    State& s = Instance();
    FreeDestroyed();
    if (!s.pending.active) return;
    const State::PendingSwitch& p = s.pending;
    if (p.background) {
        bool shown = Clock::FrameCount() > p.requestFrame &&
                     Clock::RealTimeSinceStartup() - p.requestReal >= static_cast<double>(p.minDisplay) - 1e-6;
        if (!shown || s.hold) return;
    }
    std::string name = p.name;
    s.pending = State::PendingSwitch{};
    PerformSwitch(name);
}

void World::PerformSwitch(const std::string& name) {
    State& s = Instance();
    for (Object* o : Roots())
        if (!o->kept) Destroy(o);
    FreeDestroyed();
    s.sceneName = name;
    // Subscribers may subscribe or be destroyed while this runs; walk a copy of the handles.
    std::vector<State::Subscriber> subscribers = s.afterLoad;
    for (auto& sub : subscribers)
        if (HandleTable::Resolve(sub.component)) sub.callback();
    if (!s.builder) {
        Log::Write("engine: no scene builder; scene \"" + name + "\" is empty");
        return;
    }
    if (!s.builder(name)) Log::Write("engine: scene \"" + name + "\" could not be built");
}

} // namespace engine
