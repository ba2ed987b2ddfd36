/*
 * Grows a random height field around the tank and hands it to one mesh. Init makes the mesh and
 * gives it to the renderer, then the routine calls Generate, waits for the interval and repeats.
 * Each pass lays a grid of candidate points around the tank and appends those not too close to a
 * vertex already held. The vertex, uv and tangent lists grow together, so an index means the same
 * point in all three.
 */
#include "game/core/terrain/ProceduralTerrain.h"

#include <string>

#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/util/DebugLog.h"
#include "game/core/manager/Manager.h"
#include "game/player/Tank.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(ProceduralTerrain, [](ProceduralTerrain& c, FieldReader& f) {
    f("filter", c.filter)("size", c.size)("sizeMultiplier", c.sizeMultiplier)("maxHeight", c.maxHeight);
    f("interval", c.interval);
});

void ProceduralTerrain::OnCreate() {
    // The mesh must exist before the routine starts, because Generate uses it without a check.
    Init();
    StartRoutine(GenerateRegularly());
}

void ProceduralTerrain::Init() {
    mesh = std::make_shared<engine::Mesh>("Procedural Terrain");
    if (engine::MeshRenderer* r = filter.Get()) r->SetMesh(mesh);
    tangent = glm::vec4(1.f, 0.f, 0.f, -1.f);
}

engine::Routine ProceduralTerrain::GenerateRegularly() {
    for (;;) {
        Generate();
        co_await engine::Seconds(interval);
    }
}

void ProceduralTerrain::Generate() {
    const Tank* tank = Manager::tank.Get();
    // Without a tank the grid is centred on the origin.
    const glm::vec3 c = tank && tank->t ? tank->t->Position() : glm::vec3(0.f);
    const int m = sizeMultiplier;
    const float mf = static_cast<float>(m);
    for (int i = 0; i <= size; ++i)
        for (int j = 0; j <= size; ++j) {
            // With size 10 and sizeMultiplier 10 the offsets run from -50 to 50 in steps of 10,
            // which makes 11 x 11 = 121 candidates.
            const glm::vec3 candidate(c.x + static_cast<float>(j * m - (size * m) / 2),
                                      engine::Random::Float(0.f, maxHeight),
                                      c.z + static_cast<float>(i * m - (m * size) / 2));
            bool isTaken = false;
            for (const glm::vec3& v : vertices) {
                const float dx = v.x - candidate.x;
                const float dz = v.z - candidate.z;
                // The comparison is strict, so grid neighbours exactly one cell apart are both
                // kept. If the tank has not moved, each candidate meets its old vertex and nothing
                // is added; after a move of 10 along x, only the 11 points of the new column are.
                if (dx * dx + dz * dz < mf * mf) {
                    isTaken = true;
                    break;
                }
            }
            if (isTaken) continue;
            vertices.push_back(candidate);
            uv.push_back(glm::vec2(static_cast<float>(j) / static_cast<float>(size),
                                   static_cast<float>(i) / static_cast<float>(size)) *
                         mf);
            tangents.push_back(tangent);
        }
    mesh->SetVertices(vertices);
    mesh->SetUv(uv);
    mesh->SetTangents(tangents);

    triangles.clear();
    for (int a = 0; a < size; ++a)
        for (int b = 0; b < size; ++b) {
            // Vertex k is the cell's corner in a row-by-row grid of size + 1 points. For size 10
            // the first cell gives 0, 11, 1 and 1, 11, 12, and the 100 cells together give 600
            // indices.
            const auto k = static_cast<uint32_t>(a * (size + 1) + b);
            const auto row = static_cast<uint32_t>(size + 1);
            triangles.insert(triangles.end(), {k, k + row, k + 1, k + 1, k + row, k + row + 1});
        }
    DebugLog::Write(std::to_string(vertices.size()) + " " + std::to_string(triangles.size()));

    // A grid vertex dropped by rounding leaves the fixed triangle indices pointing past the list; such
    // a set is not handed to the mesh at all.
    for (uint32_t index : triangles)
        if (index >= vertices.size()) {
            DebugLog::Write("procedural terrain: triangle index past the vertex list, triangles skipped");
            return;
        }
    mesh->SetTriangles(triangles);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
}

} // namespace game
