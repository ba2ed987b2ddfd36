#include "engine/physics/Collider.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/Physics.h"

namespace engine {

void Collider::OnCreate() {
    WatchTransform(&Collider::SyncPose);
    Make();
}

void Collider::Make() {
    id = CreateShape();
    CollisionWorld& world = Physics::Shapes();
    record = world.RecordOf(id);
    if (!record) return;
    record->world = &world;
    Physics::Shapes().SetUser(id, this);
    OnTransformChanged();
    Refresh();
}

void Collider::OnDestroy() {
    if (id) Physics::Shapes().Destroy(id);
    id = 0;
    record = nullptr;
}

void Collider::Rebuild() {
    if (!id) return; // not created yet: OnCreate builds it with the new parameters
    Physics::Shapes().Destroy(id);
    record = nullptr;
    Make();
}

void Collider::Refresh() {
    if (id) Physics::Shapes().SetEnabled(id, Enabled() && !IsDestroyed() && GetObject().ActiveInHierarchy());
}

void Collider::OnTransformChanged() {
    if (!record) return;
    const Node& n = GetNode();
    // Read once each, in the order the node works them out (the scale comes with the rotation).
    const glm::quat rotation = n.Rotation();
    const glm::vec3 scale = n.LossyScale();
    const glm::vec3 position = n.Position();
    Sync(*record, position, rotation, scale);
}

void Collider::SyncPose(Component& watcher, const glm::vec3& position, const glm::quat& rotation,
                        const glm::vec3& scale) {
    Collider& self = static_cast<Collider&>(watcher);
    if (collision::Collider* r = self.record) self.Sync(*r, position, rotation, scale);
}

void Collider::Sync(collision::Collider& r, const glm::vec3& position, const glm::quat& rotation,
                    const glm::vec3& scale) {
    // The pose never changes the layer, so it is compared first: the common sync ends in the pose's own
    // call, with nothing kept across it.
    if (r.syncedLayer == GetObject().Layer()) [[likely]] {
        r.world->SetPose(r, position, rotation, scale);
        return;
    }
    SyncToNewLayer(position, rotation, scale);
}

void Collider::SyncToNewLayer(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    record->world->SetPose(*record, position, rotation, scale);
    record->syncedLayer = GetObject().Layer();
    record->world->SetLayer(id, record->syncedLayer);
}

} // namespace engine
