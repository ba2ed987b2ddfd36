#pragma once

#include <cstdint>
#include <memory>
#include <span>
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
    // The triangles of a mesh someone else keeps (one a renderer shows), read where they stand when
    // the shape is made instead of copied into the collider: `owner` keeps them alive until then.
    // `vertices` and `indices` stay empty.
    MeshCollider(std::shared_ptr<const void> owner, std::span<const glm::vec3> v, std::span<const uint32_t> i)
        : sourceOwner(std::move(owner)), sourceVertices(v), sourceIndices(i) {}
    void SetMesh(std::vector<glm::vec3> v, std::vector<uint32_t> i);
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;

protected:
    uint32_t CreateShape() override;

private:
    std::shared_ptr<const void> sourceOwner;
    std::span<const glm::vec3> sourceVertices;
    std::span<const uint32_t> sourceIndices;
};

} // namespace engine
