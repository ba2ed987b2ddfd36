/*
 * Makes the collider's shape from its fields as they stand at the call, returning its id.
 */
#include "engine/physics/HeightFieldCollider.h"

#include "engine/physics/CollisionWorld.h"
#include "engine/physics/Physics.h"

namespace engine {

uint32_t HeightFieldCollider::CreateShape() {
    return Physics::Shapes().CreateHeightField(countX, countZ, heights, spacingX, spacingZ);
}

} // namespace engine
