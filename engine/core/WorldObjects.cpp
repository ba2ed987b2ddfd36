#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/WorldState.h"

namespace engine {

// ---------------------------------------------------------------- objects

Object* World::CreateObject(std::string_view name, Node* parent, bool active) {
    State& s = Instance();
    if (parent && parent->GetObject().IsDestroyed()) parent = nullptr;
    Object* o = new Object(name);
    o->handle = HandleTable::Acquire(o);
    o->serial = ++s.objectSerial;
    o->activeSelf = active;
    if (parent) {
        o->node.parent = parent;
        parent->children.push_back(&o->node);
        parent->belowMark = 0;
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

void World::BeginBatch() {
    State& s = Instance();
    s.batches.emplace_back();
    if (!s.spareBatches.empty()) {
        s.batches.back().swap(s.spareBatches.back());
        s.spareBatches.pop_back();
    }
}

void World::EndBatch() {
    State& s = Instance();
    if (s.batches.empty()) return;
    // The hooks below may open batches of their own: this one's list is walked from a scratch, and the
    // scratch's spare takes its place among the spare batches.
    ScratchVector<Object*> scratch;
    std::vector<Object*>& batch = *scratch;
    batch.swap(s.batches.back());
    s.spareBatches.push_back(std::move(s.batches.back()));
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
            c->Stamp(++s.activationCounter);
            if (c->created && !c->destroyed) c->OnActivate();
        }
    }
}

void World::ComponentAttached(Object* o, Component* c) {
    State& s = Instance();
    c->serial = ++s.componentSerial;
    c->Stamp(++s.activationCounter);
    Relist(s, c);
    if (c->hooks & Component::kHookStart) s.startPending.push_back(c);
    else c->MarkStarted();
    if (o->pendingCreation) return;
    c->created = true;
    c->OnCreate();
    if (!c->destroyed && o->hooksActive && o->ActiveInHierarchy()) c->OnActivate();
}

void World::CollectSubtree(Object* root, std::vector<Object*>& out) {
    // The most objects in one subtree (147) and on this walk's stack (48) over all the bot's runs, with
    // room to spare: the scratch lists callers pass take it on their first use, not bit by bit in play.
    constexpr size_t kSubtreeRoom = 192, kStackRoom = 64;
    out.reserve(kSubtreeRoom);
    ScratchVector<Node*> scratch;
    std::vector<Node*>& stack = *scratch;
    stack.reserve(kStackRoom);
    stack.push_back(&root->GetNode());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        out.push_back(&n->GetObject());
        const auto& ch = n->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}

void World::ActivationChanged(Object* root) {
    State& s = Instance();
    if (root->destroyed) return;
    ScratchVector<Object*> scratch;
    std::vector<Object*>& subtree = *scratch;
    CollectSubtree(root, subtree);
    // First settle every state, so hooks see a consistent hierarchy; routines end at once.
    for (Object* o : subtree) {
        Node* p = o->node.parent;
        bool parentActive = !p || p->GetObject().activeInHierarchy;
        bool now = parentActive && o->activeSelf;
        if (now == o->activeInHierarchy) continue;
        o->activeInHierarchy = now;
        for (Component* c : o->componentList) Relist(s, c);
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
                c->Stamp(++s.activationCounter);
                if (c->created && !c->destroyed) c->OnActivate();
            }
        }
    }
}

void World::Destroy(Object* object) {
    State& s = Instance();
    if (!object || object->destroyed) return;
    ScratchVector<Object*> scratch;
    std::vector<Object*>& subtree = *scratch;
    CollectSubtree(object, subtree);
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
            Relist(s, c);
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
    Relist(s, c);
    HandleTable::Release(c->handle);
    if (c->watchesTransform && o->transformWatchers > 0) {
        --o->transformWatchers;
        o->soleWatcher = nullptr;
        if (o->transformWatchers == 1)
            for (Component* other : o->componentList)
                if (other->watchesTransform && !other->destroyed) o->soleWatcher = other;
    }
    o->DetachComponent(c);
    s.freeComponents.emplace_back(c);
    s.componentsDestroyed = true;
}

void World::Keep(Object* object) {
    if (!object || object->destroyed) return;
    object->node.Root()->GetObject().kept = true;
}

// ---------------------------------------------------------------- search

void World::FindObjectsWithTag(std::string_view tag, std::vector<Object*>& out) {
    out.clear();
    for (Object* o : Instance().objects)
        if (o->ActiveInHierarchy() && o->tag == tag) out.push_back(o);
}

Object* World::FindWithTag(std::string_view tag) {
    for (Object* o : Instance().objects)
        if (o->ActiveInHierarchy() && o->tag == tag) return o;
    return nullptr;
}

Object* World::FindByName(std::string_view name) {
    for (Object* o : Instance().objects)
        if (o->ActiveInHierarchy() && *o->name == name) return o;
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

void World::QueueTransformChangedGrowing(Object* object) {
    object->transformQueued = true;
    Instance().transformQueue.push_back(object);
    isTransformChangeQueued = true;
}

void World::FlushQueuedTransformChanges() {
    // One entry as it always was delivered; out of line, so that the loop below keeps few registers for
    // the commonest entry of all.
    const auto deliver = [](Object* o) __attribute__((noinline)) {
        if (o->destroyed) return;
        const Node& n = o->node;
        if (Component* sole = o->soleWatcher) {
            if (!sole->destroyed) {
                if (const Component::PoseSync sync = Component::poseSyncs[sole->poseSyncIndex]) {
                    // Straight from the node's own fields: nothing moves while the pose is copied out.
                    n.UpdateWorld();
                    sync(*sole, n.worldPosition, n.worldRotation, n.worldScale);
                    return;
                }
                sole->OnTransformChanged();
            }
        } else {
            for (Component* c : o->componentList)
                if (c->watchesTransform && !c->destroyed) c->OnTransformChanged();
        }
        // A node left dirty and no longer queued would be skipped when its parent next moves.
        n.UpdateWorld();
    };
    // A root with one watcher that copies its pose out (a collider): a root's world pose is its local one,
    // to the bit, so it is handed over as it stands and the world fields are left to be filled in when
    // something reads them. Only the mark goes, so that the root's next move queues it again.
    const auto rootSync = [](const Object* o) -> Component::PoseSync {
        const Component* sole = o->soleWatcher;
        if (o->destroyed || !sole || sole->destroyed || o->node.parent) return nullptr;
        return Component::poseSyncs[sole->poseSyncIndex];
    };
    // By index and with the size read again each time: anything queued while a watcher runs is delivered
    // after what was already waiting, in the order it came. Out of line, so that the flush of one entry
    // below needs no frame.
    const auto deliverAll = [&](std::vector<Object*>& queue) __attribute__((noinline)) {
        for (size_t i = 0; i < queue.size(); ++i) {
            Object* o = queue[i];
            o->transformQueued = false;
            if (const Component::PoseSync sync = rootSync(o)) [[likely]] {
                const Node& n = o->node;
                n.subtreeMark = 0;
                sync(*o->soleWatcher, n.localPosition, n.localRotation, n.localScale);
                continue;
            }
            deliver(o);
        }
        queue.clear();
        isTransformChangeQueued = false;
    };
    // Only a queueing leads here, and it has made the state.
    std::vector<Object*>& queue = *transformQueue;
    // The commonest flush of all, a query's after one object moved. A pose sync moves no node, so it
    // queues nothing: the queue can be emptied first, and the sync ends the flush.
    if (queue.size() == 1) [[likely]] {
        Object* o = queue.front();
        if (const Component::PoseSync sync = rootSync(o)) [[likely]] {
            o->transformQueued = false;
            const Node& n = o->node;
            n.subtreeMark = 0;
            queue.pop_back();
            isTransformChangeQueued = false;
            sync(*o->soleWatcher, n.localPosition, n.localRotation, n.localScale);
            return;
        }
    }
    deliverAll(queue);
}

} // namespace engine
