/*
 * Makes the box in the collision world from half extents: size 2 gives 1.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/physics/CollisionWorld.h"
#include "engine/physics/Physics.h"

namespace engine {

uint32_t BoxCollider::CreateShape() { return Physics::Shapes().CreateBox(center, size * 0.5f); }

} // namespace engine
