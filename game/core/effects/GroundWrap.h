#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/RayHit.h"

namespace engine {
class Mesh;
class MeshRenderer;
class Node;
} // namespace engine

namespace game {

// Lays an effect's flat mesh onto the ground around it at every activation, each vertex dropped onto
// the ground straight below it, and lifts chosen children to the mesh's middle height.
class GroundWrap : public engine::Component {
public:
    void OnActivate() override;

    // ---- State ----
    std::vector<glm::vec3> vertices;
    std::shared_ptr<engine::Mesh> mesh;
    engine::RayHit rayHit;
    // ---- Template values ----
    engine::Ref<engine::Node> t;
    engine::Ref<engine::MeshRenderer> filter;
    std::vector<engine::Ref<engine::Node>> child;
    // Height above the ground, in the effect's local units.
    float floatAbove = 0.05f;
};

} // namespace game
