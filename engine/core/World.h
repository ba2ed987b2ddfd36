#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

struct RoutineEntry;

// The running scene and the objects kept across loads, stepped one frame at a time in a fixed order:
// input, clock, UI events, first-frame hooks, per-frame steps, due routines, animation, late steps,
// render, end-of-frame routines, end of frame (free what was destroyed, switch scene if due).
class World {
public:
    // Engine modules above core plug their work into the frame here.
    enum class Phase { Input, UiEvents, Animation, Render, AfterFrame, Count };
    using PhaseCallback = std::function<void()>;
    static void AddPhaseCallback(Phase phase, PhaseCallback callback);
    // A phase's callbacks can be left out of the frame: a headless run that nobody watches (the bot)
    // skips drawing. Hooks of components (the GUI pass included) are not affected. Reset turns every
    // phase back on.
    static void SetPhaseEnabled(Phase phase, bool enabled);
    static bool IsPhaseEnabled(Phase phase) { return !isPhaseDisabled[static_cast<int>(phase)]; }
    // Called before every component's GUI-pass hook, so the GUI module can reset per-component state.
    static void SetBeforeGuiHook(std::function<void(Component&)> hook);

    // ---- Objects ----
    // Outside a batch the object is complete at once; components added to it get their creation and
    // activation hooks inside AddComponent.
    static Object* CreateObject(std::string_view name, Node* parent = nullptr, bool active = true);
    // Inside a batch, creation hooks wait for EndBatch, which runs every creation hook of the batch
    // (pre-order, components in declaration order) and then every activation hook.
    static void BeginBatch();
    static void EndBatch();

    // Takes effect at once: refs read absent, routines end, the object leaves every list. The memory
    // is freed at the end of the frame, so code that is still running on it carries on safely.
    static void Destroy(Object* object);
    static void Destroy(Component* component);
    template <class T>
    static void Destroy(const Ref<T>& ref) {
        if (T* t = ref.Get()) Destroy(t);
    }

    // Marks the object's whole root hierarchy as surviving scene switches.
    static void Keep(Object* object);

    // ---- Search ----
    // Fills `out` (emptied first) with the active objects of that tag, in the world's order: the caller
    // brings the list, a scratch one in play, so that a search costs no allocation.
    static void FindObjectsWithTag(std::string_view tag, std::vector<Object*>& out);
    static Object* FindWithTag(std::string_view tag);
    static Object* FindByName(std::string_view name);
    template <class T>
    static T* FindComponent() {
        for (Object* o : AllObjects())
            if (o->ActiveInHierarchy())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // Root objects in creation order.
    static std::vector<Object*> Roots();
    static size_t ObjectCount();
    // Every live object in creation order.
    static const std::vector<Object*>& AllObjects();

    // ---- Frame ----
    static void Step(double realDelta = 0.0);
    static void RunFrames(int count);
    // Steps until the predicate holds, at most maxFrames; true when it held.
    static bool RunUntil(const std::function<bool()>& predicate, int maxFrames);

    // ---- Routines ----
    static RoutineHandle StartRoutine(Object* owner, Routine routine);
    static void StopRoutine(RoutineHandle handle);
    static size_t LiveRoutineCount();
    // Routines owned by one object that have not ended.
    static size_t LiveRoutineCount(const Object* owner);

    // ---- Scenes ----
    // Builds the named scene into the world; false when it does not exist or its data is bad.
    using SceneBuilder = std::function<bool(const std::string& name)>;
    static void SetSceneBuilder(SceneBuilder builder);
    // Reads and checks a scene's data ahead of a background switch, so the request itself pays for it.
    static void SetScenePreloader(SceneBuilder preloader);
    static const std::string& SceneName();
    // Builds a scene now, as the first one (start-up and tests): no switch, nothing is destroyed.
    static bool BuildScene(const std::string& name);
    // A direct switch, performed at the end of the current frame.
    static void LoadScene(const std::string& name);
    // A switch performed at the end of the first frame at which minDisplaySeconds of real time have
    // passed since the request (at least one frame) and the hold flag is clear.
    static void LoadSceneInBackground(const std::string& name, float minDisplaySeconds = 0.35f);
    static bool IsSceneSwitchPending();
    static void SetLoadHold(bool hold);
    static bool IsLoadHeld();
    // Fires after the old scene's objects are destroyed and before the new scene is built, so only
    // kept objects hear it. Dropped when the subscriber is destroyed.
    static void SubscribeAfterLoad(Component* subscriber, std::function<void()> callback);

    // Asks the main loop to end after the current frame.
    static void Quit();
    static bool IsQuitRequested();

    // Destroys everything, frees it and clears every list: the start-up state.
    static void Reset();

    // ---- Memory ----
    // The most entries the world's own lists hold at once. Reserved ahead (at a level's start), a
    // level that grows heavier than ever before in play grows none of them: only memory, nothing is
    // made, and the lists keep their order. Room already there is kept.
    struct ListRoom {
        size_t objects = 0;   // live objects, and destroyed ones until the end of their frame
        size_t handles = 0;   // live objects and components
        size_t updates = 0;   // components with a per-frame step
        size_t lates = 0;     // components with a late step
        size_t guis = 0;      // components with a GUI pass
        size_t starting = 0;  // components waiting for their first frame
        size_t moved = 0;     // objects whose pose changed, waiting for their watchers
        size_t routines = 0;  // routines started and not yet dropped
        // The short object lists that take each other's place: a creation batch, a frame's destroyed
        // objects, a subtree walked. The longest of them, and how many are in use at once (batches open
        // inside batches, walks inside hooks run by walks).
        size_t walk = 0;
        size_t walks = 0;
        size_t walkStack = 0; // nodes waiting on one walk's stack
    };
    static void ReserveLists(const ListRoom& room);

    // ---- Internals used by Object, Component and engine modules ----
    // Inline: every move of a watched node asks. Growing the queue (or making the state) is left to a
    // call of its own, so that the caller keeps its registers.
    static void QueueTransformChanged(Object* object) {
        if (object->transformQueued) return;
        std::vector<Object*>* queue = transformQueue;
        if (!queue || queue->size() == queue->capacity()) [[unlikely]] {
            QueueTransformChangedGrowing(object);
            return;
        }
        object->transformQueued = true;
        queue->push_back(object);
        isTransformChangeQueued = true;
    }
    // Delivers pending pose changes to the components that watch them (colliders before a query).
    static void FlushTransformChanges() {
        if (isTransformChangeQueued) FlushQueuedTransformChanges();
    }
    static void ActivationChanged(Object* root);
    // The root and everything under it, parents before children, in the children's order.
    static void CollectSubtree(Object* root, std::vector<Object*>& out);
    static void ComponentAttached(Object* object, Component* component);
    // A component's own switch changed: its hooks join or leave the frame's passes.
    static void ComponentEnabledChanged(Component* component);
    static void KillRoutines(Object* owner);
    static bool InBatch();

private:
    struct State;
    // Asked for on every pose change and query; the function-local static behind it is reached once.
    static State& Instance() {
        if (!instance) [[unlikely]]
            instance = &MakeInstance();
        return *instance;
    }
    static State& MakeInstance();
    static inline State* instance = nullptr;
    static void FlushQueuedTransformChanges();
    [[gnu::noinline]] static void QueueTransformChangedGrowing(Object* object);
    // Queries flush before every call; most find nothing queued.
    static inline bool isTransformChangeQueued = false;
    // The state's queue of moved objects, set when the state is made: the queueing above is inline.
    static inline std::vector<Object*>* transformQueue = nullptr;
    // Read by whatever only shows, many times a frame; kept beside the instance so a read is one load.
    static inline bool isPhaseDisabled[static_cast<int>(Phase::Count)] = {};
    static void RunRoutinePhase(bool endOfFrame);
    static void RunPhaseCallbacks(State& s, Phase phase);
    static void EndFrame();
    static void PerformSwitch(const std::string& name);
    static void FreeDestroyed();
    // Puts the component's hooks into, or takes them out of, the passes' lists as it can run or not.
    static void Relist(State& s, Component* component);
    static void UnlinkFromOwner(RoutineEntry* entry);
};

} // namespace engine
