#include "engine/physics/MeshCollider.h"

#include <utility>

#include "engine/physics/CollisionWorld.h"
#include "engine/physics/Physics.h"

namespace engine {

void MeshCollider::SetMesh(std::vector<glm::vec3> v, std::vector<uint32_t> i) {
    vertices = std::move(v);
    indices = std::move(i);
    if (Id()) Physics::Shapes().SetTriangleMesh(Id(), vertices, indices);
}

uint32_t MeshCollider::CreateShape() { return Physics::Shapes().CreateTriangleMesh(vertices, indices); }

} // namespace engine
