/*
 * Creates the sphere in the shared collision world from center and radius.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/physics/CollisionWorld.h"
#include "engine/physics/Physics.h"

namespace engine {

uint32_t SphereCollider::CreateShape() { return Physics::Shapes().CreateSphere(center, radius); }

} // namespace engine
