/*
 * Connects an object to the engine around it: pooled storage, ownership of its components, and
 * changes that World must hear about. Setters and Attach write the object's own fields first and
 * call World last, so World reads the new state. Once destroyed, an object refuses activation
 * changes and new components.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/BlockRecycler.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/World.h"

namespace engine {

void* Object::operator new(std::size_t size) { return ObjectBlocks().Take(size); }

void Object::operator delete(void* p, std::size_t size) noexcept { ObjectBlocks().Give(p, size); }

Object::Object(std::string_view n) : node(*this), name(&KeptName(n)) {}

Object::~Object() {
    for (Component* c : componentList) delete c;
}

void Object::SetLayer(int l) {
    if (layer == l) return;
    layer = l;
    // Colliders take their object's layer; let them hear it like a pose change.
    if (transformWatchers > 0) World::QueueTransformChanged(this);
}

void Object::SetActive(bool active) {
    if (destroyed || activeSelf == active) return;
    activeSelf = active;
    World::ActivationChanged(this);
}

void Object::SetActiveRecursive(bool active) {
    if (destroyed) return;
    ScratchVector<Object*> subtreeScratch;
    std::vector<Object*>& subtree = *subtreeScratch;
    World::CollectSubtree(this, subtree);
    // Every flag is written before the one notification. Unlike SetActive, a matching flag here
    // doesn't return early, since descendants may differ.
    for (Object* o : subtree) o->activeSelf = active;
    World::ActivationChanged(this);
}

bool Object::IsKept() const {
    const Node* n = &node;
    while (n->Parent()) n = n->Parent();
    // Only the root's flag counts; one set on a child has no effect here.
    return n->GetObject().kept;
}

Component* Object::AddComponent(std::unique_ptr<Component> component, uint8_t hooks) {
    Component* raw = component.get();
    // On refusal the component has already been deleted with Attach's parameter, so `raw` would
    // dangle.
    if (!Attach(std::move(component), hooks)) return nullptr;
    return raw;
}

bool Object::Attach(std::unique_ptr<Component> component, uint8_t hooks) {
    if (destroyed || !component) return false;
    Component* c = component.get();
    c->object = this;
    c->node = &node;
    c->hooks = hooks;
    c->handle = HandleTable::Acquire(c);
    componentList.push_back(component.release());
    World::ComponentAttached(this, c);
    return true;
}

void Object::DetachComponent(Component* c) {
    // Keeps the order of the rest and deletes nothing: the caller must dispose of `c`.
    componentList.erase(std::remove(componentList.begin(), componentList.end(), c), componentList.end());
}

Handle HandleOfTarget(const Object* target) { return target->GetHandle(); }
Handle HandleOfTarget(const Node* target) { return target->GetObject().GetHandle(); }
template Node* NodeOfObject<Object>(Object* object);

} // namespace engine
