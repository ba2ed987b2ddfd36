#include "engine/physics/CollisionWorld.h"

#include "engine/core/BlockRecycler.h"
#include "engine/core/Log.h"
#include "game/core/terrain/TerrainManager.h"
#include "tools/allocations/AllocationCounter.h"

#include <gtest/gtest.h>

#include "tests/support/RayAnswers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

// Vertical rays of the ground answered from the lists of its colliders by where they stand, against the
// grid's own walk (the lists turned off) in the same world: the same collider, point, normal and distance
// to the bit on every ray of a fine lattice, with seams, corners and the bounds' padding in it.

namespace engine {
namespace {

constexpr int kGround = 8;
constexpr int kBug = 9;
constexpr uint32_t kGroundMask = 1u << kGround;
constexpr uint32_t kGroundAndBugs = kGroundMask | 1u << kBug;
constexpr float kInf = CollisionWorld::kUnlimited;
const glm::quat kIdentity(1.f, 0.f, 0.f, 0.f);
const glm::vec3 kOne(1.f);

glm::quat TurnY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f));
}

using Height = std::function<float(float x, float z)>;

float Flat(float, float) {
    return 0.f;
}

// Continuous across tiles, so that the two sides of a seam meet.
float Waves(float x, float z) {
    return 2.f * std::sin(x / 37.f) + 1.5f * std::sin(z / 23.f) + 0.01f * x;
}

struct Ground {
    CollisionWorld world;
    std::vector<uint32_t> ids;
    // Where colliders start and end, in x and in z: the lattice crowds around them.
    std::vector<float> edges;
    // Where each collider was put.
    std::vector<glm::vec3> at;
    bool isMarkingEdges = true;
    float lo = 0.f, hi = 0.f, step = 11.3f;

    Ground() { Log::StartCapture(); }
    ~Ground() {
        Log::StopCapture();
        Log::ClearCaptured();
    }

    uint32_t Place(uint32_t id, glm::vec3 position, glm::quat turn = kIdentity, int layer = kGround) {
        world.SetLayer(id, layer);
        world.SetPose(id, position, turn, kOne);
        ids.push_back(id);
        at.push_back(position);
        return id;
    }

    // A height field of `size` with its sample (0, 0) at `corner`, sampling `height` where it stands.
    uint32_t Field(glm::vec2 corner, float size, int samples, const Height& height, float y = 0.f,
                   glm::quat turn = kIdentity) {
        const float spacing = size / static_cast<float>(samples - 1);
        std::vector<float> heights(static_cast<size_t>(samples * samples));
        for (int j = 0; j < samples; ++j)
            for (int i = 0; i < samples; ++i)
                heights[static_cast<size_t>(i + j * samples)] =
                    height(corner.x + spacing * static_cast<float>(i), corner.y + spacing * static_cast<float>(j));
        Edges({corner.x, corner.x + size}, {corner.y, corner.y + size});
        return Place(world.CreateHeightField(samples, samples, heights, spacing, spacing), {corner.x, y, corner.y},
                     turn);
    }

    // A mesh of `size` centred on `centre`, a vertex every `size / cells`.
    uint32_t Mesh(glm::vec2 centre, float size, int cells, const Height& height, glm::quat turn = kIdentity) {
        std::vector<glm::vec3> vertices;
        std::vector<uint32_t> indices;
        const float step = size / static_cast<float>(cells), half = 0.5f * size;
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) {
                const float x = -half + step * static_cast<float>(i), z = -half + step * static_cast<float>(j);
                vertices.push_back({x, height(x, z), z});
            }
        const auto at = [&](int i, int j) { return static_cast<uint32_t>(i + j * (cells + 1)); };
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i)
                indices.insert(indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                               at(i + 1, j)});
        Edges({centre.x - half, centre.x + half}, {centre.y - half, centre.y + half});
        return Place(world.CreateTriangleMesh(vertices, indices), {centre.x, 0.f, centre.y}, turn);
    }

    // A tile with its corner at `corner`: a height field, or a mesh of as many cells (`isMeshTiles`).
    bool isMeshTiles = false;
    uint32_t Tile(glm::vec2 corner, float size, int samples, const Height& height) {
        if (!isMeshTiles) return Field(corner, size, samples, height);
        return Mesh(corner + glm::vec2(0.5f * size), size, samples - 1, height);
    }

    uint32_t Box(glm::vec3 centre, glm::vec3 half, int layer) {
        Edges({centre.x - half.x, centre.x + half.x}, {centre.z - half.z, centre.z + half.z});
        return Place(world.CreateBox(glm::vec3(0.f), half), centre, kIdentity, layer);
    }

    void Edges(std::initializer_list<float> xs, std::initializer_list<float> zs) {
        if (!isMarkingEdges) return;
        edges.insert(edges.end(), xs);
        edges.insert(edges.end(), zs);
    }

    // A regular lattice across [lo, hi], and beside every edge: on it, a float away, inside and outside
    // the bounds' padding (0.02) and just past it.
    std::vector<float> Lattice() const {
        std::vector<float> at;
        for (float v = lo; v <= hi; v += step)
            at.push_back(v);
        std::vector<float> distinct = edges;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (float e : distinct) {
            for (float d : {-0.03f, -0.02f, -0.01f, 0.01f, 0.02f, 0.03f})
                at.push_back(e + d);
            at.insert(at.end(), {e, std::nextafter(e, -kInf), std::nextafter(e, kInf)});
        }
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        return at;
    }
};

using test::SameAnswer;

// The rays of one mask: straight down without end from far above, straight up from far below, and a short
// one down from just above the ground, whose length cuts what it may meet.
void ExpectListsAnswerAsTheWalk(Ground& g, uint32_t mask) {
    struct Probe {
        float y;
        glm::vec3 direction;
        float length;
    };
    const Probe probes[] = {{100000.f, {0.f, -1.f, 0.f}, kInf}, {-1000.f, {0.f, 1.f, 0.f}, kInf},
                            {1.f, {0.f, -1.f, 0.f}, 3.5f}};
    CollisionWorld& w = g.world;
    w.Raycast({g.lo, 10.f, g.lo}, {0.f, -1.f, 0.f}, kInf, mask);
    w.Raycast({g.lo, 10.f, g.lo}, {0.f, -1.f, 0.f}, kInf, mask);
    ASSERT_TRUE(w.HasColumnList(mask)) << "the second ray of the mask makes its lists";
    const std::vector<float> lattice = g.Lattice();
    int rays = 0, hits = 0, wrong = 0;
    size_t point = 0;
    for (float z : lattice)
        for (float x : lattice)
            // Every point straight down from far above; every other one the other two ways.
            for (const Probe& p : std::span(probes, ++point % 2 == 0 ? 3 : 1)) {
                const glm::vec3 origin(x, p.y, z);
                const RayHit listed = w.Raycast(origin, p.direction, p.length, mask);
                w.isColumnListUsed = false;
                const RayHit walked = w.Raycast(origin, p.direction, p.length, mask);
                w.isColumnListUsed = true;
                ++rays;
                if (walked) ++hits;
                if (!SameAnswer(listed, walked) && ++wrong <= 5)
                    ADD_FAILURE() << "ray at (" << x << ", " << p.y << ", " << z << ") dir y " << p.direction.y
                                  << ": lists give collider " << listed.collider << " at " << listed.distance
                                  << " normal (" << listed.normal.x << ", " << listed.normal.y << ", "
                                  << listed.normal.z << "), the walk collider " << walked.collider << " at "
                                  << walked.distance << " normal (" << walked.normal.x << ", " << walked.normal.y
                                  << ", " << walked.normal.z << ")";
            }
    EXPECT_EQ(wrong, 0) << "of " << rays << " rays";
    EXPECT_GT(hits, rays / 4) << "the lattice should mostly stand on ground";
    EXPECT_TRUE(w.HasColumnList(mask)) << "queries alone keep the lists";
}

struct Change {
    const char* name;
    std::function<void(Ground&)> apply;
};

struct Case {
    const char* name;
    std::function<void(Ground&)> build;
    std::vector<Change> changes;
    std::vector<uint32_t> masks = {kGroundMask};
};

// Flat tiles at one height, 200 wide every 100, overlap four deep, so that every ray meets several of
// them at one distance and the first one met wins. The grid's cells are 256 wide at their level, and the
// tiles whose centres share a cell's column and row number are left out: a ray then meets tiles of cells
// (1, 0) and (0, 1) with none of (0, 0) or (1, 1), and which of the two it meets first decides.
// Height fields with a mesh among them, fields alone or meshes alone.
enum class Tiles { FieldsAndAMesh, Fields, Meshes };
void OverlappingFlatTiles(Ground& g, Tiles tiles) {
    g.isMarkingEdges = false;
    g.isMeshTiles = tiles == Tiles::Meshes;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) {
            const float x = 100.f * static_cast<float>(i), z = 100.f * static_cast<float>(j);
            if (std::floor((x + 100.f) / 256.f) != std::floor((z + 100.f) / 256.f)) g.Tile({x, z}, 200.f, 11, Flat);
        }
    // The same tile twice, in one cell's list.
    g.Tile({500.f, 0.f}, 200.f, 11, Flat);
    // Finer levels under the same ground.
    g.Tile({250.f, 520.f}, 50.f, 6, Flat);
    if (tiles == Tiles::FieldsAndAMesh) g.Mesh({160.f, 290.f}, 30.f, 3, Flat);
    g.lo = -10.f;
    g.hi = 810.f;
    g.step = 7.3f;
}

void ReliefTilesEdgeToEdge(Ground& g) {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            g.Field({-300.f + 200.f * static_cast<float>(i), -300.f + 200.f * static_cast<float>(j)}, 200.f, 26,
                    Waves);
    g.lo = -320.f;
    g.hi = 320.f;
}

// One field alone, off the origin and raised, with every one of its sample lines marked: rays on its cells'
// borders and corners, a float to either side of them, and past its edges. Most of its lists' columns lie
// within it, where its rays take a way of their own.
void LoneFieldCellLinesMarked(Ground& g) {
    const glm::vec2 corner(-37.5f, 12.25f);
    constexpr float kSize = 160.f;
    constexpr int kSamples = 17;
    g.Field(corner, kSize, kSamples, Waves, 3.5f);
    const float spacing = kSize / static_cast<float>(kSamples - 1);
    for (int k = 1; k + 1 < kSamples; ++k)
        g.Edges({corner.x + spacing * static_cast<float>(k)}, {corner.y + spacing * static_cast<float>(k)});
    g.lo = -60.f;
    g.hi = 195.f;
    g.step = 3.7f;
}

// More small fields, edge to edge, than the columns' table can name the spot of (it keeps them in two bytes a
// column): the columns of the last fields go by their entries, and every other column must still name its own
// field's spot.
void MoreFieldsThanSpotsNamed(Ground& g) {
    constexpr int kAcross = 30;
    for (int j = 0; j < kAcross; ++j)
        for (int i = 0; i < kAcross; ++i)
            g.Field({10.f * static_cast<float>(i), 10.f * static_cast<float>(j)}, 10.f, 3, Waves,
                    0.25f * static_cast<float>((i * 7 + j * 3) % 5));
    g.isMarkingEdges = false;
    g.edges.clear();
    g.lo = -3.f;
    g.hi = 303.f;
    g.step = 0.83f;
}

// The game's own tiles: its reliefs as meshes, a vertex every 5 units on 200, laid edge to edge, one turned,
// and a turned height field over part of them, or not.
void ShippedReliefMeshes(Ground& g, bool isFieldAmongThem) {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int variant = 1 + (i + 2 * j) % game::TerrainManager::kReliefCount;
            const Height relief = [variant](float x, float z) {
                return 1.6f * game::TerrainManager::ReliefHeight(variant, 200.f, x, z);
            };
            g.Mesh({200.f * static_cast<float>(i), 200.f * static_cast<float>(j)}, 200.f, 40, relief,
                   i == 1 && j == 2 ? TurnY(30.f) : kIdentity);
        }
    if (isFieldAmongThem) g.Field({150.f, 50.f}, 120.f, 13, Waves, -0.5f, TurnY(-20.f));
    g.lo = -120.f;
    g.hi = 520.f;
}

// One relief shared by tiles at more scales than a mesh keeps straight-down answers for, some mirrored (their
// triangles met from the back) and one upside down, on a lattice finer than the triangles: most rays meet a
// triangle an earlier ray met, at the same scale or at another.
const glm::vec3 kTileScales[] = {{1.f, 1.f, 1.f},   {1.f, 2.5f, 1.f},  {1.f, 0.5f, 1.f},
                                 {1.f, -1.f, 1.f},  {-1.f, 1.5f, 1.f}, {1.f, 0.75f, -1.f}};
void OneReliefAtManyScales(Ground& g) {
    const Height relief = [](float x, float z) { return 1.6f * game::TerrainManager::ReliefHeight(2, 100.f, x, z); };
    for (size_t k = 0; k < std::size(kTileScales); ++k) {
        const glm::vec2 centre(100.f * static_cast<float>(k % 3), 100.f * static_cast<float>(k / 3));
        const uint32_t id = g.Mesh(centre, 100.f, 20, relief);
        g.world.SetPose(id, g.at.back(), kIdentity, kTileScales[k]);
    }
    g.lo = -60.f;
    g.hi = 260.f;
    g.step = 2.1f;
}

// Shapes wider than the grid's coarsest cell are tested one by one after every level: two of them, at the
// height of a flat tile, so that the three tie.
void UnderOversizeGround(Ground& g) {
    g.Field({-100.f, -100.f}, 200.f, 11, Flat);
    g.Field({100.f, -100.f}, 200.f, 21, Waves);
    g.Field({-30000.f, -30000.f}, 60000.f, 3, Flat);
    g.Mesh({0.f, 0.f}, 50000.f, 1, Flat);
    g.lo = -150.f;
    g.hi = 350.f;
}

// Bugs as wide as the tiles share their grid level and its buckets.
void BugsAmongTiles(Ground& g) {
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            g.Field({200.f * static_cast<float>(i), 200.f * static_cast<float>(j)}, 200.f, 11, Flat);
    g.Box({150.f, 1.f, 150.f}, {80.f, 4.f, 60.f}, kBug);
    g.Box({250.f, -2.f, 90.f}, {90.f, 1.f, 90.f}, kBug);
    g.lo = -20.f;
    g.hi = 420.f;
}

void Move(Ground& g, size_t k, glm::vec3 by) {
    g.at[k] += by;
    g.world.SetPose(g.ids[k], g.at[k], kIdentity, kOne);
}

// Each time somewhere else, one of them into the other's cell.
void MoveBugs(Ground& g) {
    Move(g, 4, {30.f, 0.5f, 20.f});
    Move(g, 5, {-60.f, 0.f, 50.f});
}

// Enough small colliders on another layer that the bucket table grows: every list is made again, in the
// table's order.
void Rehash(Ground& g) {
    for (int k = 0; k < 600; ++k) {
        const uint32_t id = g.world.CreateSphere(glm::vec3(0.f), 0.5f);
        g.world.SetLayer(id, kBug);
        g.world.SetPose(id, {static_cast<float>(k % 40) * 13.f, 50.f, static_cast<float>(k / 40) * 13.f}, kIdentity,
                        kOne);
    }
}

TEST(ColumnListTest, VerticalRaysAnswerAsTheGridWalkBeforeAndAfterEachChange) {
    const std::vector<Change> tileChanges = {
        {"a tile added on another", [](Ground& g) { g.Tile({110.f, 110.f}, 200.f, 11, Flat); }},
        {"a tile nudged", [](Ground& g) { Move(g, 6, {1.f, 0.f, 0.5f}); }},
        {"a tile moved far", [](Ground& g) { Move(g, 2, {300.f, 0.f, -130.f}); }},
        {"a tile removed", [](Ground& g) { g.world.Destroy(g.ids[7]); }},
        {"a tile off", [](Ground& g) { g.world.SetEnabled(g.ids[3], false); }},
        {"the tile on again, at the head of its list", [](Ground& g) { g.world.SetEnabled(g.ids[3], true); }},
        {"a tile on another layer", [](Ground& g) { g.world.SetLayer(g.ids[13], kBug); }},
        {"the tile back on the ground", [](Ground& g) { g.world.SetLayer(g.ids[13], kGround); }},
        {"the bucket table grown", Rehash},
    };
    std::vector<Change> meshChanges = tileChanges;
    meshChanges.push_back({"a box on the ground among them", [](Ground& g) {
                               g.Box({230.f, -0.5f, 330.f}, {40.f, 1.f, 30.f}, kGround);
                           }});
    meshChanges.push_back({"the box gone", [](Ground& g) { g.world.Destroy(g.ids.back()); }});
    // Height fields alone, unturned, and meshes alone have ways of their own through the lists; anything
    // else among them, or a field turned, sends their rays the query's way.
    const Case cases[] = {
        {"overlapping flat tiles", [](Ground& g) { OverlappingFlatTiles(g, Tiles::FieldsAndAMesh); }, tileChanges},
        {"overlapping flat fields alone", [](Ground& g) { OverlappingFlatTiles(g, Tiles::Fields); }, tileChanges},
        {"overlapping flat meshes alone", [](Ground& g) { OverlappingFlatTiles(g, Tiles::Meshes); }, meshChanges},
        {"relief tiles edge to edge", ReliefTilesEdgeToEdge,
         {{"a tile moved along its seam", [](Ground& g) { Move(g, 4, {0.f, 0.f, 10.f}); }},
          {"the bucket table grown", Rehash},
          {"a tile rescaled", [](Ground& g) { g.world.SetPose(g.ids[2], g.at[2], kIdentity, {0.5f, 3.f, 0.75f}); }},
          {"a tile turned", [](Ground& g) { g.world.SetPose(g.ids[5], g.at[5], TurnY(90.f), kOne); }},
          {"the tile unturned", [](Ground& g) { g.world.SetPose(g.ids[5], g.at[5], kIdentity, kOne); }}}},
        {"a lone field, its cell lines marked", LoneFieldCellLinesMarked,
         {{"moved by part of a cell", [](Ground& g) { Move(g, 0, {3.3f, -1.f, -6.1f}); }},
          {"rescaled", [](Ground& g) { g.world.SetPose(g.ids[0], g.at[0], kIdentity, {0.75f, 2.f, 1.5f}); }},
          {"scaled back and shrunk by its sign", [](Ground& g) { g.world.SetPose(g.ids[0], g.at[0], kIdentity, {-1.f, 1.f, -1.f}); }}}},
        {"more fields than spots named", MoreFieldsThanSpotsNamed,
         {{"the first field removed", [](Ground& g) { g.world.Destroy(g.ids[0]); }}}},
        {"shipped relief meshes", [](Ground& g) { ShippedReliefMeshes(g, true); },
         {{"the turned field turned further", [](Ground& g) { g.world.SetPose(g.ids[9], {150.f, -0.5f, 50.f}, TurnY(25.f), kOne); }}}},
        {"shipped relief meshes alone", [](Ground& g) { ShippedReliefMeshes(g, false); },
         {{"the turned mesh turned further", [](Ground& g) { g.world.SetPose(g.ids[5], g.at[5], TurnY(55.f), kOne); }},
          {"a mesh rescaled", [](Ground& g) { g.world.SetPose(g.ids[1], g.at[1], kIdentity, {1.f, 2.5f, 0.5f}); }}}},
        {"one relief at many scales", OneReliefAtManyScales,
         {{"a tile given another's scale", [](Ground& g) { g.world.SetPose(g.ids[1], g.at[1], kIdentity, kTileScales[2]); }},
          {"the upside-down tile turned", [](Ground& g) { g.world.SetPose(g.ids[3], g.at[3], TurnY(90.f), kTileScales[3]); }},
          {"every tile at one scale", [](Ground& g) {
               for (size_t k = 0; k < g.ids.size(); ++k) g.world.SetPose(g.ids[k], g.at[k], kIdentity, kTileScales[4]);
           }}}},
        {"under oversize ground", UnderOversizeGround,
         {{"the oversize field removed", [](Ground& g) { g.world.Destroy(g.ids[2]); }},
          {"the bucket table grown", Rehash}}},
        {"bugs among tiles", BugsAmongTiles, {{"the bugs moved", MoveBugs}}, {kGroundMask, kGroundAndBugs}},
    };
    // One world a mask: lists made for one mask are kept until something drops them.
    for (const Case& c : cases)
        for (uint32_t mask : c.masks) {
            SCOPED_TRACE(std::string(c.name) + ", mask " + std::to_string(mask));
            Ground g;
            c.build(g);
            ExpectListsAnswerAsTheWalk(g, mask);
            for (const Change& change : c.changes) {
                SCOPED_TRACE(change.name);
                change.apply(g);
                ExpectListsAnswerAsTheWalk(g, mask);
            }
        }
}

// A ray from a y that is not finite misses, through a field's lists as through the query's way, wherever
// it stands: within one field, on a seam, outside the ground; up or down, of any length.
TEST(ColumnListTest, RaysFromAYThatIsNotFiniteMissOnFieldsAlone) {
    Ground g;
    ReliefTilesEdgeToEdge(g);
    CollisionWorld& w = g.world;
    for (int k = 0; k < 2; ++k)
        w.Raycast({10.f, 100.f, 10.f}, {0.f, -1.f, 0.f}, kInf, kGroundMask);
    ASSERT_TRUE(w.HasColumnList(kGroundMask));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec2 points[] = {{10.f, 10.f}, {-100.f, 37.f}, {-100.01f, 37.f}, {250.f, 250.f}, {900.f, 0.f}};
    for (const glm::vec2 p : points)
        for (const float y : {kInf, -kInf, nan})
            for (const float dy : {-1.f, 1.f})
                for (const float length : {kInf, 50.f, std::numeric_limits<float>::max()}) {
                    const glm::vec3 origin(p.x, y, p.y), direction(0.f, dy, 0.f);
                    const RayHit listed = w.Raycast(origin, direction, length, kGroundMask);
                    w.isColumnListUsed = false;
                    const RayHit walked = w.Raycast(origin, direction, length, kGroundMask);
                    w.isColumnListUsed = true;
                    EXPECT_FALSE(listed) << "at (" << p.x << ", " << y << ", " << p.y << ") dir y " << dy
                                         << " length " << length;
                    EXPECT_TRUE(SameAnswer(listed, walked));
                }
    // A finite ray still hits after them.
    EXPECT_TRUE(w.Raycast({10.f, 100.f, 10.f}, {0.f, -1.f, 0.f}, kInf, kGroundMask));
    EXPECT_TRUE(w.HasColumnList(kGroundMask));
}

// What drops the lists and what leaves them: only a change to a collider the mask sees.
TEST(ColumnListTest, OnlyChangesToTheMasksCollidersDropItsLists) {
    Ground g;
    BugsAmongTiles(g);
    auto listed = [&](uint32_t mask) {
        g.world.Raycast({50.f, 10.f, 50.f}, {0.f, -1.f, 0.f}, kInf, mask);
        g.world.Raycast({60.f, 10.f, 50.f}, {0.f, -1.f, 0.f}, kInf, mask);
        return g.world.HasColumnList(mask);
    };
    ASSERT_TRUE(listed(kGroundMask));
    MoveBugs(g);
    EXPECT_TRUE(g.world.HasColumnList(kGroundMask)) << "a bug's move";
    // A slanted ray and an any-hit ray leave them as they are.
    g.world.Raycast({0.f, 10.f, 0.f}, glm::normalize(glm::vec3(1.f, -1.f, 0.f)), kInf, kGroundMask);
    g.world.RayAny({50.f, 10.f, 50.f}, {0.f, -1.f, 0.f}, kInf, kGroundMask);
    EXPECT_TRUE(g.world.HasColumnList(kGroundMask));
    EXPECT_FALSE(listed(kGroundAndBugs)) << "lists are kept for the mask that has them";
    g.world.SetPose(g.ids[0], {0.f, 0.f, 1.f}, kIdentity, kOne);
    EXPECT_FALSE(g.world.HasColumnList(kGroundMask)) << "a tile's move";
    ASSERT_TRUE(listed(kGroundAndBugs));
    MoveBugs(g);
    EXPECT_FALSE(g.world.HasColumnList(kGroundAndBugs)) << "a bug's move, the mask seeing bugs";
    // Its bugs moving between every two of its rays, a mask never has lists made.
    for (int k = 0; k < 4; ++k) {
        g.world.Raycast({50.f, 10.f, 50.f}, {0.f, -1.f, 0.f}, kInf, kGroundAndBugs);
        MoveBugs(g);
    }
    EXPECT_FALSE(g.world.HasColumnList(kGroundAndBugs));
    g.world.Raycast({50.f, 10.f, 50.f}, {0.f, -1.f, 0.f}, kInf, kGroundAndBugs);
    EXPECT_TRUE(listed(kGroundAndBugs)) << "left still, it has them again";
}

// Tiles come and go as the tank drives: lists made again for as many tiles as before take no heap call.
TEST(ColumnListTest, ListsMadeAgainTakeTheRoomTheyHad) {
    Ground g;
    ReliefTilesEdgeToEdge(g);
    auto rays = [&] {
        for (int k = 0; k < 2; ++k) g.world.Raycast({10.f, 100.f, 10.f}, {0.f, -1.f, 0.f}, kInf, kGroundMask);
        ASSERT_TRUE(g.world.HasColumnList(kGroundMask));
    };
    rays();
    const long before = allocations::Count();
    for (int step = 0; step < 20; ++step) {
        g.world.SetPose(g.ids[step % 9], {-300.f + 200.f * static_cast<float>(step % 3), 0.01f * step,
                                          -300.f + 200.f * static_cast<float>(step % 9 / 3)},
                        kIdentity, kOne);
        rays();
    }
    if (BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
}

} // namespace
} // namespace engine
