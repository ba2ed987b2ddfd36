#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Names.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {

struct RoutineEntry;

// A thing in the world: a name, a tag, a layer, its own active flag, ordered components and one node.
// Made and destroyed through World; game code keeps Ref<Object>, never the pointer, across frames.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    // Objects are made and unmade all through play: their memory is recycled rather than given back.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    const std::string& Name() const { return *name; }
    void SetName(std::string_view n) { name = &KeptName(n); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string t) { tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag == t; }
    int Layer() const { return layer; }
    void SetLayer(int l);

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy && !destroyed; }
    // Hooks run inside the call, in pre-order, for every object whose state actually changes.
    void SetActive(bool active);
    // Sets the own flag of this object and every descendant.
    void SetActiveRecursive(bool active);

    Node& GetNode() { return node; }
    const Node& GetNode() const { return node; }

    bool IsDestroyed() const { return destroyed; }
    bool IsKept() const;
    Handle GetHandle() const { return handle; }
    uint64_t Serial() const { return serial; }
    const std::string& ToString() const { return *name; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        if (!Attach(std::move(c), detail::HookMask<T>())) return nullptr;
        return raw;
    }
    // For components built by name from data; `hooks` comes from the registering type.
    Component* AddComponent(std::unique_ptr<Component> component, uint8_t hooks);
    // Room for this many components in all, for a builder that knows how many are coming.
    void ReserveComponents(size_t count) { componentList.reserve(count); }

    const ListVector<Component*>& Components() const { return componentList; }

    // The first component of the class on this object, in declaration order.
    template <class T>
    T* GetComponent() const {
        if (destroyed) return nullptr;
        for (Component* c : componentList)
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        if (destroyed) return;
        for (Component* c : componentList)
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    // Self first, then children depth-first in child order; only active objects unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend class World;
    friend class Component;
    friend class Node;
    explicit Object(std::string_view n);
    bool Attach(std::unique_ptr<Component> component, uint8_t hooks);
    void DetachComponent(Component* c);

    // What a move reads and writes (the flags, the watchers, the node's pose) comes first, so that with the
    // record on a cache line of its own it touches as few lines as it can; the name and tag come last.
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    // The activation hooks have run for the current active period.
    bool hooksActive = false;
    // Built inside an open batch whose creation hooks have not run yet.
    bool pendingCreation = false;
    bool destroyed = false;
    bool kept = false;
    bool transformQueued = false;
    uint16_t transformWatchers = 0;
    // The watcher while there is exactly one (nearly always a collider): a flush then calls it without
    // walking the components.
    Component* soleWatcher = nullptr;
    Handle handle;
    uint64_t serial = 0;
    RoutineEntry* routines = nullptr;
    Node node;
    // Owned: the object deletes them with itself, in this order (a component destroyed alone leaves
    // the list and is handed to the world to delete). One list, so that a new object costs one
    // allocation for its components rather than two.
    ListVector<Component*> componentList;
    // Shared with every object of the same name (see KeptName).
    const std::string* name;
    std::string tag = "Untagged";
};

template <class T>
T* Component::GetComponent() const {
    return object->GetComponent<T>();
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    if (destroyed || (!includeInactive && !ActiveInHierarchy())) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Node* child : node.Children())
        if (T* t = child->GetObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (destroyed || (!includeInactive && !ActiveInHierarchy())) return;
    GetComponents<T>(out);
    for (Node* child : node.Children()) child->GetObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Object::GetComponentInParent() const {
    for (const Node* n = &node; n; n = n->Parent())
        if (T* t = n->GetObject().GetComponent<T>()) return t;
    return nullptr;
}

template <class O>
Node* NodeOfObject(O* object) {
    return &object->GetNode();
}

} // namespace engine
