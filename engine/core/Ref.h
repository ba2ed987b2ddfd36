#pragma once

#include <type_traits>

#include "engine/core/Handle.h"

namespace engine {

class Object;
class Node;
class Component;

Handle HandleOfTarget(const Object* target);
Handle HandleOfTarget(const Node* target);
Handle HandleOfTarget(const Component* target);
// An object's own node, defined beside the object (Object.h) so that a node reference reads it in place
// wherever the object's layout is known; one copy is made for the others.
template <class O> Node* NodeOfObject(O* object);

// What game code keeps for anything held across calls. `if (ref)` means the target exists: it is set
// and has not been destroyed. Equality is identity.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) handle = HandleOf(target);
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        if (U* p = other.Get()) handle = HandleOf(static_cast<T*>(p));
    }

    T* Get() const {
        void* p = HandleTable::Resolve(handle);
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, Node>) {
            return NodeOfObject(static_cast<Object*>(p));
        } else if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(static_cast<Component*>(p));
        } else {
            return static_cast<T*>(p);
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return handle == other.handle; }
    bool operator==(const T* other) const { return Get() == other && (other || !handle.generation); }
    void Reset() { handle = {}; }
    Handle GetHandle() const { return handle; }

private:
    static Handle HandleOf(T* target) { return HandleOfTarget(target); }
    Handle handle;
};

} // namespace engine
