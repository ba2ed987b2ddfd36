#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include <glm/fwd.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class Object;
class Node;

// Base of every component. The engine calls the hooks below; a component overrides the ones it needs,
// and declares them public. Hooks a class does not override cost nothing per frame.
//
// Lifecycle: OnCreate (once, inside Instantiate or the scene build) -> OnActivate (each time the object
// becomes active in the hierarchy) -> OnStart (once, before the first OnUpdate, only while active) ->
// OnUpdate -> OnLateUpdate -> OnGui, every frame while active; OnDeactivate; OnDestroy.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Components are made and unmade all through play (every instance of a template has its own):
    // their memory is recycled by size class rather than given back to the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(p, align);
    }

    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnGui() {}
    virtual void OnDeactivate() {}
    virtual void OnDestroy() {}
    // Engine components with state outside the object (colliders) hear about pose changes, batched
    // and delivered before the next query that needs them. Opt in with WatchTransform().
    virtual void OnTransformChanged() {}
    // A watcher that only copies the node's world pose elsewhere (a collider into the collision world)
    // may name a plain function for it: while it is its object's only watcher, a flush brings the node up
    // to date and hands it the pose as the node holds it, instead of calling OnTransformChanged. It must
    // not move any node.
    using PoseSync = void (*)(Component& watcher, const glm::vec3& position, const glm::quat& rotation,
                              const glm::vec3& scale);
    // Engine components react to their `enabled` flag here.
    virtual void OnEnabledChanged() {}

    Object& GetObject() const { return *object; }
    Node& GetNode() const { return *node; }
    bool IsDestroyed() const { return destroyed; }
    bool IsActiveAndEnabled() const;

    // Engine components (colliders, renderers, sources, widgets...) can be switched off one by one;
    // a disabled one is still found by lookups.
    bool Enabled() const { return enabled; }
    void SetEnabled(bool on);

    // The class name without namespaces, for log lines: "<object name> (<class>)".
    std::string TypeName() const;
    std::string ToString() const;

    // Routines owned by this component's object.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);

    template <class T>
    T* GetComponent() const;

    Handle GetHandle() const { return handle; }
    uint64_t Serial() const { return serial; }

    enum Hook : uint8_t {
        kHookStart = 1,
        kHookUpdate = 2,
        kHookLate = 4,
        kHookGui = 8,
    };

protected:
    void WatchTransform(PoseSync sync = nullptr);

private:
    // The function's place in the table, taking a free one the first time it is named; 0 (the callback)
    // when there is none or the table is full.
    static uint8_t PoseSyncIndex(PoseSync sync);
    friend class Object;
    friend class World;
    Object* object = nullptr;
    // The object's own node, kept here so that the hottest lookup needs no call.
    Node* node = nullptr;
    Handle handle;
    // The passes run a component from the frame after its activation's stamp, and only once its first-frame
    // hook has run: until then the stamp carries the top bit, so that one compare tells both.
    static constexpr uint32_t kNotStarted = uint32_t{1} << 31;
    void Stamp(uint32_t activation) { activationStamp = started ? activation : activation | kNotStarted; }
    void MarkStarted() {
        started = true;
        activationStamp &= ~kNotStarted;
    }
    // The serial and the stamp are 32 bits each, so that the record's own part is 48 bytes and what a
    // component adds starts 8 bytes into its first cache line: a small component's fields (a unit's position)
    // then lie in the line the frame's pass reads for its call anyway. A level makes some thousands of
    // components and activations, a session far fewer than the 2^31 either could count to.
    uint32_t serial = 0;
    uint32_t activationStamp = kNotStarted;
    uint8_t hooks = 0;
    bool enabled = true;
    bool created = false;
    bool started = false;
    bool destroyed = false;
    bool watchesTransform = false;
    // The per-frame, late and GUI passes whose list holds this component now (hook bits).
    uint8_t listed = 0;
    // Which of the few pose-sync functions (below) this watcher named, 0 for none. An index in the
    // record's spare byte rather than a pointer: a component's size decides the recycled block it
    // takes, and the blocks a level reserves are measured for today's sizes.
    uint8_t poseSyncIndex = 0;
    static constexpr int kPoseSyncKinds = 4;
    // Entry 0 stays empty; the others fill as watchers name their functions.
    static inline PoseSync poseSyncs[kPoseSyncKinds] = {};
};

namespace detail {
template <class T>
uint8_t HookMask() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnStart), void (Component::*)()>) m |= Component::kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) m |= Component::kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) m |= Component::kHookLate;
    if constexpr (!std::is_same_v<decltype(&T::OnGui), void (Component::*)()>) m |= Component::kHookGui;
    return m;
}
} // namespace detail

} // namespace engine
