#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/resources/TemplateRef.h"

namespace engine {
class Material;
class Mesh;
} // namespace engine

namespace game {

class TerrainBehavior;

// The endless ground: square tiles laid around the tank. The manager starts with one empty tile at
// the origin; each tile then looks after itself (TerrainBehavior), asking the manager for neighbours
// and for far tiles it can recycle. Tiles are never destroyed.
class TerrainManager : public engine::Component {
public:
    void OnCreate() override;

    // The eight neighbour offsets, one tile edge apart: north, south, west, east, then the corners.
    void SetDirectionAll();
    void SetupInitialTerrain();
    // A new empty tile at the position. `isInitial` is kept with the tile and used by nothing.
    TerrainBehavior* Add(glm::vec3 position, bool isStatic, bool isInitial);
    // Makes sure the eight neighbours of the tile exist, moving far empty tiles into the gaps before
    // making new ones.
    void AddInDirection(TerrainBehavior* tile);
    // Swaps the empty tile with a far tile that has ground; false when there is none.
    bool Replace(TerrainBehavior* tile);
    // The first recyclable tile far from the tank whose `used` matches; null when there is none.
    TerrainBehavior* GetOutofSight(bool used) const;

    // The ground meshes the ground templates name: "Ground Relief <n>" and "Ground Rocks <n>" for n
    // from 1 to kReliefCount, one tile edge wide, with heights of at most about one unit that fall to
    // zero at the tile's edges, so that any two of them meet without a step.
    static constexpr int kReliefCount = 3;
    static void RegisterReliefMeshes(float tileSize);
    // Works out the reliefs of tiles `tileSize` wide and starts their collision trees, for the
    // manager's RegisterReliefMeshes to take up; the data alone, no mesh registered. A scene that
    // places a manager has it done as its build begins, before the objects that come ahead of the
    // manager are made, so that the trees are ready sooner. Whether the reliefs of that size wait.
    static void PrepareReliefs(float tileSize);
    static bool AreReliefsPrepared(float tileSize);
    // The relief's height (before the manager's vertical scale) at a point of the tile, measured
    // from the tile's centre.
    static float ReliefHeight(int variant, float tileSize, float x, float z);
    static std::string ReliefMeshName(int variant);
    static std::string RocksMeshName(int variant);

    // ---- Fields, in declared order ----
    // The scene's tile manager.
    static inline engine::Ref<TerrainManager> reference;
    // Given to every ground mesh.
    std::shared_ptr<engine::Material> mat;
    // Every tile, in creation order.
    std::vector<engine::Ref<TerrainBehavior>> terrain;
    std::array<glm::vec3, 8> direction{};
    // An empty tile.
    engine::TemplateRef behaviorObject;
    // The ground meshes; each has a renderer on its first and its second child.
    std::vector<engine::TemplateRef> terrainObject;
    // A tile is near while its squared flat distance to the tank is below its range squared times this.
    int nearMultiplier = 3;
    // A tile is far, and may be recycled, once its squared distance to the tank is above the
    // manager's range squared times this.
    int farMultiplier = 6;
    // The tile's edge in world units.
    static constexpr int kDefaultTerrainSize = 200;
    int terrainsize = kDefaultTerrainSize;
    int range = 200;
    // The vertical scale of every new ground mesh.
    float heightMultiplier = 1.f;
};

} // namespace game
