#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Mesh;
class MeshRenderer;
} // namespace engine

namespace game {

// A random height field rebuilt around the tank at a fixed interval. No scene of ours places it: the
// tiles of TerrainManager are the game's ground. Its vertex list only grows, while its triangles
// always cover the first grid.
class ProceduralTerrain : public engine::Component {
public:
    void OnCreate() override;

    void Init();
    engine::Routine GenerateRegularly();
    void Generate();

    // ---- Fields, in declared order ----
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> tangents;
    glm::vec4 tangent{1.f, 0.f, 0.f, -1.f};
    // Shows `mesh`.
    engine::Ref<engine::MeshRenderer> filter;
    // Cells per side.
    int size = 10;
    // A cell's edge.
    int sizeMultiplier = 10;
    float maxHeight = 1.f;
    // Seconds between rebuilds.
    float interval = 5.f;
};

} // namespace game
