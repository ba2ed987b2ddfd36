#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneData.h"
#include "game/core/util/DebugLog.h"
#include "game/core/terrain/ProceduralTerrain.h"
#include "game/core/terrain/TerrainBehavior.h"
#include "game/core/terrain/TerrainManager.h"
#include "tests/game/player/TankFixture.h"

using engine::World;
using game::Manager;
using game::TerrainBehavior;
using game::TerrainManager;

namespace {

// The game's own ground ("Terrain") under the game's own tank.
class TerrainTest : public test::TankFixture {
protected:
    TerrainManager* StartOnTerrain() {
        manager = MakeManager(SceneType::Game);
        engine::Object* ground = engine::Resources::Instantiate("Terrain");
        return ground ? ground->GetComponent<TerrainManager>() : nullptr;
    }
    static std::vector<TerrainBehavior*> Tiles(const TerrainManager& terrain) {
        std::vector<TerrainBehavior*> out;
        for (const auto& tile : terrain.terrain)
            if (tile) out.push_back(tile.Get());
        return out;
    }
    static bool GroundUnder(glm::vec3 p) { return static_cast<bool>(Manager::RaycastGround(p)); }
    // No two tiles ever share a place.
    static void ExpectNoTwoTilesTogether(const TerrainManager& terrain) {
        const std::vector<TerrainBehavior*> tiles = Tiles(terrain);
        for (size_t i = 0; i < tiles.size(); ++i)
            for (size_t j = i + 1; j < tiles.size(); ++j)
                ASSERT_GT(glm::distance(tiles[i]->t->Position(), tiles[j]->t->Position()), 10.f);
    }
};

TEST_F(TerrainTest, OneEmptyTileAtTheStartThenItsNeighboursAndItsGround) {
    TerrainManager* terrain = StartOnTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(TerrainManager::reference.Get(), terrain);
    ASSERT_EQ(Tiles(*terrain).size(), 1u);
    TerrainBehavior* first = Tiles(*terrain)[0];
    EXPECT_EQ(first->t->Position(), glm::vec3(0.f));
    EXPECT_FALSE(first->used);

    // Tiles made during the first-frame phase start in the same frame, so the near ones among the
    // neighbours fill in their own neighbours at once.
    Frames(1);
    const std::vector<TerrainBehavior*> tiles = Tiles(*terrain);
    for (const glm::vec3& offset : terrain->direction) {
        SCOPED_TRACE(offset.x);
        int there = 0;
        for (const TerrainBehavior* tile : tiles)
            if (glm::distance(tile->t->Position(), offset) < 1e-3f) ++there;
        EXPECT_EQ(there, 1);
    }
    ExpectNoTwoTilesTogether(*terrain);
    for (const TerrainBehavior* tile : tiles)
        EXPECT_EQ(tile->used, glm::length(tile->t->Position()) < 350.f) << "every near tile has its ground";
    EXPECT_TRUE(first->used);
    ASSERT_TRUE(first->meshCollider);
    EXPECT_TRUE(first->meshCollider->Enabled());
    EXPECT_TRUE(GroundUnder(tank()->t->Position()));
    EXPECT_NEAR(tank()->t->Position().y, Manager::RaycastGround(tank()->t->Position()).point.y, 1e-4f);
}

TEST_F(TerrainTest, AnOccupiedNeighbourPlaceGetsNoSecondTile) {
    TerrainManager* terrain = StartOnTerrain();
    terrain->Add({205.f, 0.f, 3.f}, false, false);
    terrain->AddInDirection(Tiles(*terrain)[0]);
    EXPECT_EQ(Tiles(*terrain).size(), 9u) << "seven new ones beside the one already there";
    ExpectNoTwoTilesTogether(*terrain);
}

TEST_F(TerrainTest, AFarTileSwitchesItsColliderOffAndAGroundTileMovedNearIsSolidAtOnce) {
    TerrainManager* terrain = StartOnTerrain();
    Frames(2);
    TerrainBehavior* origin = Tiles(*terrain)[0];
    ASSERT_TRUE(origin->used);

    // The tank is suddenly far away: at its next check the origin's tile finds itself far.
    tank()->t->SetPosition({5000.f, 0.f, 5000.f});
    Frames(10 * 60);
    EXPECT_FALSE(origin->meshCollider->Enabled());
    EXPECT_FALSE(GroundUnder({0.f, 0.f, 0.f})) << "rays miss the ground of a far tile";

    // An empty tile under the tank takes a far tile's ground by swapping places with it.
    tank()->moveSpeed = tank()->moveSpeedManaged = 0.f;
    const glm::vec3 here = tank()->t->Position();
    TerrainBehavior* empty = terrain->Add(here, false, false);
    TerrainBehavior* far = terrain->GetOutofSight(true);
    ASSERT_NE(far, nullptr);
    const glm::vec3 farPlace = far->t->Position();
    far->SetColliderEnabled(false);
    ASSERT_TRUE(terrain->Replace(empty));
    EXPECT_EQ(far->t->Position(), here);
    EXPECT_EQ(empty->t->Position(), farPlace);
    EXPECT_TRUE(far->meshCollider->Enabled());
    EXPECT_TRUE(GroundUnder(here)) << "without waiting for the tile's own next check";
}

TEST_F(TerrainTest, DrivingFarAtFullUpgradedSpeedNeverLosesTheGroundAndRecyclesTiles) {
    game::Tank::levelSpeed = 40;
    TerrainManager* terrain = StartOnTerrain();
    Frames(1);
    int misses = 0;
    size_t mostTiles = 0;
    for (int frame = 0; frame < 150 * 60; ++frame) {
        Frames(1);
        if (!GroundUnder(tank()->t->Position())) ++misses;
        mostTiles = std::max(mostTiles, Tiles(*terrain).size());
        // Halfway, turn a quarter to the right, so the tank crosses the field diagonally to its rows.
        if (frame == 75 * 60) hull()->movingDirection = tank()->body->Right();
    }
    EXPECT_GT(glm::length(tank()->t->Position()), 1700.f) << "the tank has gone far";
    EXPECT_EQ(misses, 0);
    EXPECT_LT(mostTiles, 60u) << "far tiles are moved, not left behind";
    ExpectNoTwoTilesTogether(*terrain);
}

// Scenes named "Ground Ahead - <template>" place that template alone ("none": nothing), and a scene
// settings hook notes, as each of them begins its build, whether the reliefs of 200- and of 120-unit
// tiles wait to be taken up. Registered once for the whole test program.
struct PreparedAtStart {
    bool of200 = false;
    bool of120 = false;
};
PreparedAtStart& SeenAtStart() {
    static PreparedAtStart seen;
    return seen;
}
void RegisterGroundAheadScenes() {
    static const bool registered = [] {
        const std::string prefix = "Ground Ahead - ";
        engine::Resources::RegisterSceneGenerator([prefix](const std::string& name, nlohmann::json& out) {
            if (name.rfind(prefix, 0) != 0) return false;
            const std::string placed = name.substr(prefix.size());
            nlohmann::json objects = nlohmann::json::array();
            if (placed != "none") objects.push_back({{"template", placed}});
            out = {{"objects", objects}};
            return true;
        });
        engine::Resources::OnSceneSettings([prefix](const engine::SceneData& scene) {
            if (scene.name.rfind(prefix, 0) != 0) return;
            SeenAtStart() = {TerrainManager::AreReliefsPrepared(200.f), TerrainManager::AreReliefsPrepared(120.f)};
        });
        return true;
    }();
    (void)registered;
}

// Every vertex of the relief meshes stands where a relief of tiles `size` wide puts it.
void ExpectReliefsOfSize(float size) {
    for (int variant = 0; variant < TerrainManager::kReliefCount; ++variant) {
        SCOPED_TRACE("relief " + std::to_string(variant + 1));
        const std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Find(TerrainManager::ReliefMeshName(variant));
        ASSERT_NE(mesh, nullptr);
        float reach = 0.f;
        for (const glm::vec3& v : mesh->Vertices()) {
            reach = std::max({reach, std::abs(v.x), std::abs(v.z)});
            ASSERT_EQ(v.y, TerrainManager::ReliefHeight(variant, size, v.x, v.z));
        }
        EXPECT_EQ(reach, size * 0.5f);
    }
}

TEST_F(TerrainTest, AScenesGroundIsWorkedOutAsItsBuildBeginsAndTakenByAManagerOfItsSizeAlone) {
    RegisterGroundAheadScenes();
    engine::Resources::InstallSceneBuilder();
    // The game's own ground, 200-unit tiles: ready before the first object is made, and taken up by
    // its manager.
    ASSERT_TRUE(World::BuildScene("Ground Ahead - Terrain"));
    EXPECT_TRUE(SeenAtStart().of200);
    EXPECT_FALSE(SeenAtStart().of120);
    EXPECT_FALSE(TerrainManager::AreReliefsPrepared(200.f)) << "taken, not kept for another scene";
    ExpectReliefsOfSize(200.f);

    // Another tile size, as a template of its own writes it.
    const std::filesystem::path small = tempDir / "data" / "templates" / "Small Terrain.json";
    {
        std::ofstream file(small);
        file << R"({ "components": [ { "type": "TerrainManager", "behaviorObject": "Terrain/Tile",
            "terrainObject": ["Terrain/Ground 1", "Terrain/Ground 2", "Terrain/Ground 3"],
            "terrainsize": 120, "range": 120 } ] })";
    }
    ASSERT_TRUE(World::BuildScene("Ground Ahead - Small Terrain"));
    EXPECT_FALSE(SeenAtStart().of200);
    EXPECT_TRUE(SeenAtStart().of120);
    ExpectReliefsOfSize(120.f);

    // Reliefs of one size are no use to a manager of another, which works out its own.
    TerrainManager::PrepareReliefs(120.f);
    ASSERT_NE(engine::Resources::Instantiate("Terrain"), nullptr);
    EXPECT_FALSE(TerrainManager::AreReliefsPrepared(120.f));
    ExpectReliefsOfSize(200.f);

    // A scene without ground leaves none prepared behind it.
    TerrainManager::PrepareReliefs(200.f);
    ASSERT_TRUE(World::BuildScene("Ground Ahead - none"));
    EXPECT_FALSE(SeenAtStart().of200);
    EXPECT_FALSE(TerrainManager::AreReliefsPrepared(200.f));
}

TEST_F(TerrainTest, TheReliefIsGentleAndMeetsEveryNeighbourAtHeightZero) {
    constexpr float kSize = 200.f;
    constexpr float kHeight = 1.6f; // the "Terrain" template's vertical scale
    for (int variant = 0; variant < TerrainManager::kReliefCount; ++variant) {
        SCOPED_TRACE("relief " + std::to_string(variant + 1));
        float highest = 0.f;
        float steepest = 0.f;
        for (float a = -100.f; a <= 100.f; a += 2.5f) {
            for (const glm::vec2 edge :
                 {glm::vec2(a, -100.f), glm::vec2(a, 100.f), glm::vec2(-100.f, a), glm::vec2(100.f, a)})
                ASSERT_EQ(TerrainManager::ReliefHeight(variant, kSize, edge.x, edge.y), 0.f);
            for (float b = -100.f; b < 100.f; b += 2.5f) {
                const float h = TerrainManager::ReliefHeight(variant, kSize, a, b);
                const float hx = TerrainManager::ReliefHeight(variant, kSize, a, b + 2.5f);
                highest = std::max(highest, std::abs(h));
                steepest = std::max(steepest, std::abs(hx - h) / 2.5f * kHeight);
            }
        }
        EXPECT_LE(highest, 1.f);
        EXPECT_GT(highest, 0.3f) << "but not flat";
        EXPECT_LT(steepest, 0.2f) << "no slope steeper than about 11 degrees";
    }
}

TEST_F(TerrainTest, ProceduralTerrainNeverHandsTheMeshIndicesPastItsVertices) {
    // Made in one batch, so its settings (and any vertices it already has) are in place when it
    // builds its first grid on creation.
    auto make = [](std::vector<glm::vec3> vertices) {
        World::BeginBatch();
        engine::Object* o = World::CreateObject("Procedural Terrain");
        auto* renderer = o->AddComponent<engine::MeshRenderer>();
        auto* terrain = o->AddComponent<game::ProceduralTerrain>();
        terrain->filter = renderer;
        terrain->size = 4;
        terrain->sizeMultiplier = 10;
        terrain->vertices = std::move(vertices);
        World::EndBatch();
        return terrain;
    };
    game::ProceduralTerrain* whole = make({});
    ASSERT_EQ(whole->filter->GetMesh(), whole->mesh);
    EXPECT_EQ(whole->vertices.size(), 25u);
    EXPECT_EQ(whole->mesh->IndexCount(), 4u * 4u * 6u);
    EXPECT_TRUE(GameLog().empty()) << "its counts are no line of the game's log";

    // A vertex between two grid points takes both their places: the first grid is then one short,
    // and its fixed triangles would reach past the list.
    game::DebugLog::SetEnabled(true);
    game::ProceduralTerrain* holed = make({glm::vec3(-15.f, 0.f, -20.f)});
    EXPECT_EQ(holed->vertices.size(), 24u);
    EXPECT_EQ(holed->mesh->IndexCount(), 0u);
    EXPECT_TRUE(Logged("debug: 24 96"));
    EXPECT_TRUE(Logged("triangle index past the vertex list"));
}

} // namespace
