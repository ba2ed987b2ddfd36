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

uint32_t MeshCollider::CreateShape() {
    if (!sourceOwner) return Physics::Shapes().CreateTriangleMesh(vertices, indices);
    const uint32_t id = Physics::Shapes().CreateTriangleMesh(sourceVertices, sourceIndices);
    // The shape holds what it was built from; the source may change or go from here on.
    sourceOwner.reset();
    sourceVertices = {};
    sourceIndices = {};
    return id;
}

} // namespace engine
