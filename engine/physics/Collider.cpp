#include "engine/physics/Collider.h"

#include <span>

#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace engine {

void Collider::OnCreate() {
    WatchTransform();
    id = CreateShape();
    if (!id) return;
    Physics::Shapes().SetUser(id, this);
    OnTransformChanged();
    Refresh();
}

void Collider::OnDestroy() {
    if (id) Physics::Shapes().Destroy(id);
    id = 0;
}

void Collider::Rebuild() {
    if (!id) return; // not created yet: OnCreate builds it with the new parameters
    Physics::Shapes().Destroy(id);
    id = CreateShape();
    layer = -1;
    if (!id) return;
    Physics::Shapes().SetUser(id, this);
    OnTransformChanged();
    Refresh();
}

void Collider::Refresh() {
    if (id) Physics::Shapes().SetEnabled(id, Enabled() && !IsDestroyed() && GetObject().ActiveInHierarchy());
}

void Collider::OnTransformChanged() {
    if (!id) return;
    const Node& n = GetNode();
    Physics::Shapes().SetPose(id, n.Position(), n.Rotation(), n.LossyScale());
    if (layer != GetObject().Layer()) {
        layer = GetObject().Layer();
        Physics::Shapes().SetLayer(id, layer);
    }
}

uint32_t BoxCollider::CreateShape() { return Physics::Shapes().CreateBox(center, size * 0.5f); }
uint32_t SphereCollider::CreateShape() { return Physics::Shapes().CreateSphere(center, radius); }
uint32_t CapsuleCollider::CreateShape() {
    return Physics::Shapes().CreateCapsule(center, radius, height, direction);
}

void MeshCollider::SetMesh(std::vector<glm::vec3> v, std::vector<uint32_t> i) {
    vertices = std::move(v);
    indices = std::move(i);
    if (Id()) Physics::Shapes().SetTriangleMesh(Id(), vertices, indices);
}

uint32_t MeshCollider::CreateShape() { return Physics::Shapes().CreateTriangleMesh(vertices, indices); }

uint32_t HeightFieldCollider::CreateShape() {
    return Physics::Shapes().CreateHeightField(countX, countZ, heights, spacingX, spacingZ);
}

// ---------------------------------------------------------------- queries

namespace {
std::unique_ptr<CollisionWorld>& WorldPtr() {
    static std::unique_ptr<CollisionWorld> world = std::make_unique<CollisionWorld>();
    return world;
}
const bool registered = (Statics::OnReset([] { Physics::Reset(); }), true);
} // namespace

CollisionWorld& Physics::Shapes() { return *WorldPtr(); }

void Physics::Reset() { WorldPtr() = std::make_unique<CollisionWorld>(); }

RayHit Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                        InsideStart insideStart) {
    World::FlushTransformChanges();
    return Shapes().Raycast(origin, direction, maxLength, mask, insideStart);
}

bool Physics::RayAny(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask, InsideStart insideStart) {
    World::FlushTransformChanges();
    return Shapes().RayAny(origin, direction, length, mask, insideStart);
}

Collider* Physics::ColliderOf(const RayHit& hit) {
    if (!hit.collider) return nullptr;
    return static_cast<Collider*>(Shapes().GetUser(hit.collider));
}

Object* Physics::ObjectOf(const RayHit& hit) {
    Collider* c = ColliderOf(hit);
    return c ? &c->GetObject() : nullptr;
}

} // namespace engine
