/*
 * Answers ray queries against one shared collision world and maps a hit back to its collider and
 * object. The owning pointer is a function-local static, while current caches the raw pointer for
 * speed. Replacing the world destroys the old one, so references taken from Shapes() before a
 * Reset must not be kept.
 */
#include "engine/physics/Physics.h"

#include <memory>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorld.h"

namespace engine {

namespace {
std::unique_ptr<CollisionWorld>& WorldPtr() {
    static std::unique_ptr<CollisionWorld> world = std::make_unique<CollisionWorld>();
    return world;
}
// The comma expression registers the reset during static initialisation; the bool only carries it.
const bool registered = (Statics::OnReset([] { Physics::Reset(); }), true);
} // namespace

CollisionWorld& Physics::MakeShapes() { return *WorldPtr(); }

void Physics::Reset() {
    WorldPtr() = std::make_unique<CollisionWorld>();
    // Must follow the replacement, or current would still point at the destroyed world.
    current = WorldPtr().get();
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
