#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

// Triangles in local space, hit from both sides; SetMesh rebuilds after the mesh was edited.
class MeshCollider : public Collider {
public:
    MeshCollider() = default;
    MeshCollider(std::vector<glm::vec3> v, std::vector<uint32_t> i) : vertices(std::move(v)), indices(std::move(i)) {}
    void SetMesh(std::vector<glm::vec3> v, std::vector<uint32_t> i);
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;

protected:
    uint32_t CreateShape() override;
};

} // namespace engine
