#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"

namespace engine {

namespace {
struct Subscriber {
    Handle component;
    std::function<void()> callback;
};

struct PendingSwitch {
    bool active = false;
    bool background = false;
    std::string name;
    double requestReal = 0.0;
    float minDisplay = 0.f;
    uint64_t requestFrame = 0;
};
} // namespace

struct World::State {
    std::vector<Object*> objects; // creation order, destroyed ones until the end of the frame
    std::vector<Component*> updates, lates, guis;
    std::vector<Component*> startPending, startRound, startKeep;
    std::vector<Object*> freeObjects;
    std::vector<std::unique_ptr<Component>> freeComponents;
    std::vector<std::vector<Object*>> batches;
    std::vector<Object*> transformQueue, transformScratch;
    std::vector<Object*> scratch;

    std::vector<std::unique_ptr<RoutineEntry>> entries;
    std::vector<uint32_t> freeEntries;
    std::vector<RoutineEntry*> routines; // start order
    bool routinesNeedCompaction = false;

    std::vector<PhaseCallback> phases[static_cast<int>(Phase::Count)];
    bool isPhaseDisabled[static_cast<int>(Phase::Count)] = {};
    std::function<void(Component&)> beforeGui;

    std::string sceneName;
    SceneBuilder builder;
    SceneBuilder preloader;
    PendingSwitch pending;
    bool hold = false;
    std::vector<Subscriber> afterLoad;
    bool quit = false;
    bool componentsDestroyed = false;

    uint64_t objectSerial = 0;
    uint64_t componentSerial = 0;
    uint64_t activationCounter = 0;
};

World::State& World::Instance() {
    static State state;
    return state;
}

void World::AddPhaseCallback(Phase phase, PhaseCallback callback) {
    Instance().phases[static_cast<int>(phase)].push_back(std::move(callback));
}

void World::SetPhaseEnabled(Phase phase, bool enabled) {
    Instance().isPhaseDisabled[static_cast<int>(phase)] = !enabled;
}

bool World::IsPhaseEnabled(Phase phase) {
    return !Instance().isPhaseDisabled[static_cast<int>(phase)];
}

void World::SetBeforeGuiHook(std::function<void(Component&)> hook) { Instance().beforeGui = std::move(hook); }

// ---------------------------------------------------------------- objects

Object* World::CreateObject(std::string name, Node* parent, bool active) {
    State& s = Instance();
    if (parent && parent->GetObject().IsDestroyed()) parent = nullptr;
    Object* o = new Object(std::move(name));
    o->handle = HandleTable::Acquire(o);
    o->serial = ++s.objectSerial;
    o->activeSelf = active;
    if (parent) {
        o->node.parent = parent;
        parent->children.push_back(&o->node);
    }
    o->activeInHierarchy = active && (!parent || parent->GetObject().activeInHierarchy);
    s.objects.push_back(o);
    if (!s.batches.empty()) {
        o->pendingCreation = true;
        s.batches.back().push_back(o);
    } else if (o->activeInHierarchy) {
        o->hooksActive = true;
    }
    return o;
}

bool World::InBatch() { return !Instance().batches.empty(); }

void World::BeginBatch() { Instance().batches.emplace_back(); }

void World::EndBatch() {
    State& s = Instance();
    if (s.batches.empty()) return;
    std::vector<Object*> batch = std::move(s.batches.back());
    s.batches.pop_back();
    for (Object* o : batch) {
        if (o->destroyed) continue;
        o->pendingCreation = false;
        for (size_t i = 0; i < o->componentList.size() && !o->destroyed; ++i) {
            Component* c = o->componentList[i];
            if (c->created || c->destroyed) continue;
            c->created = true;
            c->OnCreate();
        }
    }
    for (Object* o : batch) {
        if (o->destroyed || !o->activeInHierarchy || o->hooksActive) continue;
        o->hooksActive = true;
        for (size_t i = 0; i < o->componentList.size() && o->hooksActive && !o->destroyed; ++i) {
            Component* c = o->componentList[i];
            c->activationStamp = ++s.activationCounter;
            if (c->created && !c->destroyed) c->OnActivate();
        }
    }
}

void World::ComponentAttached(Object* o, Component* c) {
    State& s = Instance();
    c->serial = ++s.componentSerial;
    c->activationStamp = ++s.activationCounter;
    if (c->hooks & Component::kHookUpdate) s.updates.push_back(c);
    if (c->hooks & Component::kHookLate) s.lates.push_back(c);
    if (c->hooks & Component::kHookGui) s.guis.push_back(c);
    if (c->hooks & Component::kHookStart) s.startPending.push_back(c);
    else c->started = true;
    if (o->pendingCreation) return;
    c->created = true;
    c->OnCreate();
    if (!c->destroyed && o->hooksActive && o->ActiveInHierarchy()) c->OnActivate();
}

namespace {
void CollectPreOrder(Object* root, std::vector<Object*>& out) {
    std::vector<Node*> stack{&root->GetNode()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        out.push_back(&n->GetObject());
        const auto& ch = n->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}
} // namespace

void World::ActivationChanged(Object* root) {
    State& s = Instance();
    if (root->destroyed) return;
    std::vector<Object*> subtree;
    CollectPreOrder(root, subtree);
    // First settle every state, so hooks see a consistent hierarchy; routines end at once.
    for (Object* o : subtree) {
        Node* p = o->node.parent;
        bool parentActive = !p || p->GetObject().activeInHierarchy;
        bool now = parentActive && o->activeSelf;
        if (now == o->activeInHierarchy) continue;
        o->activeInHierarchy = now;
        if (!now) KillRoutines(o);
    }
    for (Object* o : subtree) {
        if (o->destroyed || o->pendingCreation) continue;
        if (!o->activeInHierarchy && o->hooksActive) {
            o->hooksActive = false;
            for (size_t i = 0; i < o->componentList.size() && !o->hooksActive && !o->destroyed; ++i) {
                Component* c = o->componentList[i];
                if (c->created && !c->destroyed) c->OnDeactivate();
            }
        } else if (o->activeInHierarchy && !o->hooksActive) {
            o->hooksActive = true;
            for (size_t i = 0; i < o->componentList.size() && o->hooksActive && !o->destroyed; ++i) {
                Component* c = o->componentList[i];
                c->activationStamp = ++s.activationCounter;
                if (c->created && !c->destroyed) c->OnActivate();
            }
        }
    }
}

void World::Destroy(Object* object) {
    State& s = Instance();
    if (!object || object->destroyed) return;
    std::vector<Object*> subtree;
    CollectPreOrder(object, subtree);
    for (Object* o : subtree) {
        if (o->destroyed) continue;
        KillRoutines(o);
        if (o->hooksActive && !o->pendingCreation) {
            o->hooksActive = false;
            for (size_t i = 0; i < o->componentList.size(); ++i) {
                Component* c = o->componentList[i];
                if (c->created && !c->destroyed) c->OnDeactivate();
            }
        }
    }
    for (Object* o : subtree) {
        if (o->destroyed) continue;
        for (size_t i = 0; i < o->componentList.size(); ++i) {
            Component* c = o->componentList[i];
            if (c->destroyed) continue;
            if (c->created) c->OnDestroy();
            c->destroyed = true;
            HandleTable::Release(c->handle);
        }
        o->destroyed = true;
        o->activeInHierarchy = false;
        HandleTable::Release(o->handle);
        KillRoutines(o);
        s.freeObjects.push_back(o);
    }
    object->node.DetachFromParent();
    s.componentsDestroyed = true;
}

void World::Destroy(Component* c) {
    State& s = Instance();
    if (!c || c->destroyed) return;
    Object* o = c->object;
    if (c->created && o->hooksActive && o->ActiveInHierarchy()) c->OnDeactivate();
    if (c->created) c->OnDestroy();
    c->destroyed = true;
    HandleTable::Release(c->handle);
    if (c->watchesTransform && o->transformWatchers > 0) --o->transformWatchers;
    o->DetachComponent(c);
    for (auto& owned : o->owned)
        if (owned.get() == c) {
            s.freeComponents.push_back(std::move(owned));
            break;
        }
    o->owned.erase(std::remove(o->owned.begin(), o->owned.end(), nullptr), o->owned.end());
    s.componentsDestroyed = true;
}

void World::Keep(Object* object) {
    if (!object || object->destroyed) return;
    object->node.Root()->GetObject().kept = true;
}

// ---------------------------------------------------------------- search

std::vector<Object*> World::FindObjectsWithTag(std::string_view tag) {
    std::vector<Object*> out;
    for (Object* o : Instance().objects)
        if (o->ActiveInHierarchy() && o->tag == tag) out.push_back(o);
    return out;
}

Object* World::FindWithTag(std::string_view tag) {
    for (Object* o : Instance().objects)
        if (o->ActiveInHierarchy() && o->tag == tag) return o;
    return nullptr;
}

Object* World::FindByName(std::string_view name) {
    for (Object* o : Instance().objects)
        if (o->ActiveInHierarchy() && o->name == name) return o;
    return nullptr;
}

std::vector<Object*> World::Roots() {
    std::vector<Object*> out;
    for (Object* o : Instance().objects)
        if (!o->destroyed && !o->node.parent) out.push_back(o);
    return out;
}

size_t World::ObjectCount() {
    size_t n = 0;
    for (Object* o : Instance().objects)
        if (!o->destroyed) ++n;
    return n;
}

const std::vector<Object*>& World::AllObjects() { return Instance().objects; }

// ---------------------------------------------------------------- transforms

void World::QueueTransformChanged(Object* object) {
    if (object->transformQueued) return;
    object->transformQueued = true;
    Instance().transformQueue.push_back(object);
}

void World::FlushTransformChanges() {
    State& s = Instance();
    while (!s.transformQueue.empty()) {
        s.transformScratch.swap(s.transformQueue);
        for (Object* o : s.transformScratch) {
            o->transformQueued = false;
            if (o->destroyed) continue;
            for (Component* c : o->componentList)
                if (c->watchesTransform && !c->destroyed) c->OnTransformChanged();
        }
        s.transformScratch.clear();
    }
}

// ---------------------------------------------------------------- routines

void World::UnlinkFromOwner(RoutineEntry* e) {
    if (!e->owner) return;
    if (e->prevOfOwner) e->prevOfOwner->nextOfOwner = e->nextOfOwner;
    else e->owner->routines = e->nextOfOwner;
    if (e->nextOfOwner) e->nextOfOwner->prevOfOwner = e->prevOfOwner;
    e->prevOfOwner = e->nextOfOwner = nullptr;
    e->owner = nullptr;
}

void World::KillRoutines(Object* owner) {
    State& s = Instance();
    while (RoutineEntry* e = owner->routines) {
        // Unlink first: a routine's frame is destroyed only once it is not running.
        owner->routines = e->nextOfOwner;
        if (e->nextOfOwner) e->nextOfOwner->prevOfOwner = nullptr;
        e->prevOfOwner = e->nextOfOwner = nullptr;
        e->owner = nullptr;
        e->killed = true;
        if (!e->running && e->root) {
            e->root.destroy();
            e->root = e->current = {};
            e->dead = true;
        }
        s.routinesNeedCompaction = true;
    }
}

namespace {
void Resume(RoutineEntry* e) {
    e->running = true;
    e->kind = RoutineEntry::Kind::None;
    e->predicate = nullptr;
    e->current.resume();
    e->running = false;
}
} // namespace

RoutineHandle World::StartRoutine(Object* owner, Routine routine) {
    State& s = Instance();
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner || owner->destroyed || !owner->ActiveInHierarchy()) {
        h.destroy();
        return {};
    }
    RoutineEntry* e;
    if (!s.freeEntries.empty()) {
        e = s.entries[s.freeEntries.back()].get();
        s.freeEntries.pop_back();
    } else {
        s.entries.push_back(std::make_unique<RoutineEntry>());
        e = s.entries.back().get();
        e->index = static_cast<uint32_t>(s.entries.size() - 1);
    }
    uint32_t gen = e->generation;
    uint32_t index = e->index;
    *e = RoutineEntry{};
    e->index = index;
    e->generation = gen;
    e->root = e->current = h;
    h.promise().entry = e;
    e->owner = owner;
    e->nextOfOwner = owner->routines;
    if (owner->routines) owner->routines->prevOfOwner = e;
    owner->routines = e;
    s.routines.push_back(e);
    RoutineHandle handle{e->index, e->generation};
    Resume(e);
    if (e->done || e->killed) {
        UnlinkFromOwner(e);
        if (e->root) {
            e->root.destroy();
            e->root = e->current = {};
        }
        e->dead = true;
        s.routinesNeedCompaction = true;
    }
    return handle;
}

void World::StopRoutine(RoutineHandle handle) {
    State& s = Instance();
    if (!handle || handle.index >= s.entries.size()) return;
    RoutineEntry* e = s.entries[handle.index].get();
    if (e->generation != handle.generation || e->dead || e->killed) return;
    UnlinkFromOwner(e);
    e->killed = true;
    if (!e->running && e->root) {
        e->root.destroy();
        e->root = e->current = {};
        e->dead = true;
    }
    s.routinesNeedCompaction = true;
}

size_t World::LiveRoutineCount() {
    size_t n = 0;
    for (RoutineEntry* e : Instance().routines)
        if (!e->dead && !e->killed && !e->done) ++n;
    return n;
}

size_t World::LiveRoutineCount(const Object* owner) {
    size_t n = 0;
    if (!owner) return 0;
    for (const RoutineEntry* e = owner->routines; e; e = e->nextOfOwner)
        if (!e->dead && !e->killed && !e->done) ++n;
    return n;
}

void World::RunRoutinePhase(bool endOfFrame) {
    State& s = Instance();
    RoutineEntry::currentPhase = endOfFrame ? RoutineEntry::Phase::EndOfFrame : RoutineEntry::Phase::Routines;
    const uint64_t frame = Clock::FrameCount();
    const double now = Clock::Time();
    const double real = Clock::RealTimeSinceStartup();
    constexpr double kTolerance = 1e-6;
    size_t n = s.routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = s.routines[i];
        if (e->dead || e->killed || e->done || e->running) continue;
        bool due = false;
        using K = RoutineEntry::Kind;
        if (endOfFrame) {
            due = e->kind == K::EndOfFrame &&
                  (e->frame < frame || e->waitPhase != RoutineEntry::Phase::EndOfFrame);
        } else if (e->frame < frame) {
            switch (e->kind) {
            case K::GameTime: due = now >= e->target - kTolerance; break;
            case K::RealTime: due = real >= e->target - kTolerance; break;
            case K::Frame: due = true; break;
            case K::Predicate: due = !e->predicate || (*e->predicate)(); break;
            default: break;
            }
        }
        if (!due || e->killed) continue;
        Resume(e);
        if (e->done || e->killed) {
            UnlinkFromOwner(e);
            if (e->root) {
                e->root.destroy();
                e->root = e->current = {};
            }
            e->dead = true;
            s.routinesNeedCompaction = true;
        }
    }
    RoutineEntry::currentPhase = RoutineEntry::Phase::Other;
    if (s.routinesNeedCompaction) {
        s.routinesNeedCompaction = false;
        size_t out = 0;
        for (RoutineEntry* e : s.routines) {
            if (e->killed && !e->running && e->root) {
                e->root.destroy();
                e->root = e->current = {};
                e->dead = true;
            }
            if (e->dead) {
                if (++e->generation == 0) e->generation = 1;
                s.freeEntries.push_back(e->index);
            } else {
                s.routines[out++] = e;
            }
        }
        s.routines.resize(out);
    }
}

// ---------------------------------------------------------------- frame

namespace {
template <class Fn>
void RunPhase(std::vector<Component*>& list, uint64_t stamp, Fn&& call) {
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->IsDestroyed() || !c->Enabled()) continue;
        if (!c->GetObject().ActiveInHierarchy()) continue;
        call(c, stamp);
    }
}
} // namespace

void World::RunPhaseCallbacks(State& s, Phase phase) {
    if (s.isPhaseDisabled[static_cast<int>(phase)]) return;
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
            c->started = true;
            c->OnStart();
            ran = true;
        }
        s.startRound.clear();
        s.startKeep.insert(s.startKeep.end(), s.startPending.begin(), s.startPending.end());
        s.startPending.swap(s.startKeep);
        if (!ran) break;
    }

    const uint64_t updateStamp = s.activationCounter;
    RunPhase(s.updates, updateStamp, [](Component* c, uint64_t stamp) {
        if (c->activationStamp > stamp || !c->started) return;
        c->OnUpdate();
    });
    RunRoutinePhase(false);
    RunPhaseCallbacks(s, Phase::Animation);
    const uint64_t lateStamp = s.activationCounter;
    RunPhase(s.lates, lateStamp, [](Component* c, uint64_t stamp) {
        if (c->activationStamp > stamp || !c->started) return;
        c->OnLateUpdate();
    });
    RunPhaseCallbacks(s, Phase::Render);
    const uint64_t guiStamp = s.activationCounter;
    RunPhase(s.guis, guiStamp, [&s](Component* c, uint64_t stamp) {
        if (c->activationStamp > stamp || !c->started) return;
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
    for (auto* list : {&s.updates, &s.lates, &s.guis, &s.startPending})
        list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
    s.afterLoad.erase(std::remove_if(s.afterLoad.begin(), s.afterLoad.end(),
                                     [](const Subscriber& sub) { return !HandleTable::Resolve(sub.component); }),
                      s.afterLoad.end());
    if (!s.freeObjects.empty()) {
        s.objects.erase(std::remove_if(s.objects.begin(), s.objects.end(), [](Object* o) { return o->destroyed; }),
                        s.objects.end());
        s.transformQueue.erase(std::remove_if(s.transformQueue.begin(), s.transformQueue.end(),
                                              [](Object* o) { return o->destroyed; }),
                               s.transformQueue.end());
        std::vector<Object*> doomed;
        doomed.swap(s.freeObjects);
        for (Object* o : doomed) delete o;
    }
    s.freeComponents.clear();
    s.componentsDestroyed = false;
}

void World::EndFrame() {
    State& s = Instance();
    FreeDestroyed();
    if (!s.pending.active) return;
    const PendingSwitch& p = s.pending;
    if (p.background) {
        bool shown = Clock::FrameCount() > p.requestFrame &&
                     Clock::RealTimeSinceStartup() - p.requestReal >= static_cast<double>(p.minDisplay) - 1e-6;
        if (!shown || s.hold) return;
    }
    std::string name = p.name;
    s.pending = PendingSwitch{};
    PerformSwitch(name);
}

void World::PerformSwitch(const std::string& name) {
    State& s = Instance();
    for (Object* o : Roots())
        if (!o->kept) Destroy(o);
    FreeDestroyed();
    s.sceneName = name;
    // Subscribers may subscribe or be destroyed while this runs; walk a copy of the handles.
    std::vector<Subscriber> subscribers = s.afterLoad;
    for (auto& sub : subscribers)
        if (HandleTable::Resolve(sub.component)) sub.callback();
    if (!s.builder) {
        Log::Write("engine: no scene builder; scene \"" + name + "\" is empty");
        return;
    }
    if (!s.builder(name)) Log::Write("engine: scene \"" + name + "\" could not be built");
}

// ---------------------------------------------------------------- scenes

void World::SetSceneBuilder(SceneBuilder builder) { Instance().builder = std::move(builder); }
void World::SetScenePreloader(SceneBuilder preloader) { Instance().preloader = std::move(preloader); }

const std::string& World::SceneName() { return Instance().sceneName; }

bool World::BuildScene(const std::string& name) {
    State& s = Instance();
    s.sceneName = name;
    if (!s.builder) return false;
    return s.builder(name);
}

void World::LoadScene(const std::string& name) {
    State& s = Instance();
    if (s.pending.active) {
        Log::Write("engine: scene switch to \"" + name + "\" ignored, one to \"" + s.pending.name +
                   "\" is already due");
        return;
    }
    s.pending = PendingSwitch{true, false, name, 0.0, 0.f, Clock::FrameCount()};
}

void World::LoadSceneInBackground(const std::string& name, float minDisplaySeconds) {
    State& s = Instance();
    if (s.pending.active) {
        Log::Write("engine: scene load of \"" + name + "\" ignored, one of \"" + s.pending.name +
                   "\" is under way");
        return;
    }
    s.pending = PendingSwitch{true, true, name, Clock::RealTimeSinceStartup(), minDisplaySeconds, Clock::FrameCount()};
    if (s.preloader) s.preloader(name);
}

bool World::IsSceneSwitchPending() { return Instance().pending.active; }
void World::SetLoadHold(bool hold) { Instance().hold = hold; }
bool World::IsLoadHeld() { return Instance().hold; }

void World::SubscribeAfterLoad(Component* subscriber, std::function<void()> callback) {
    if (!subscriber || subscriber->IsDestroyed()) return;
    Instance().afterLoad.push_back(Subscriber{subscriber->GetHandle(), std::move(callback)});
}

void World::Quit() { Instance().quit = true; }
bool World::IsQuitRequested() { return Instance().quit; }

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
    s.sceneName.clear();
    s.pending = PendingSwitch{};
    s.hold = false;
    s.afterLoad.clear();
    s.quit = false;
    s.builder = nullptr;
    s.preloader = nullptr;
    for (bool& off : s.isPhaseDisabled) off = false;
}

} // namespace engine
