/*
 * Passes the capsule's offset, radius, overall height and axis to the collision world.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/physics/CollisionWorld.h"
#include "engine/physics/Physics.h"

namespace engine {

uint32_t CapsuleCollider::CreateShape() {
    return Physics::Shapes().CreateCapsule(center, radius, height, direction);
}

} // namespace engine
