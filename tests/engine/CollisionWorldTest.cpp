#include "engine/physics/CollisionWorld.h"

#include "engine/core/BlockRecycler.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/CollisionShape.h"
#include "tools/allocations/AllocationCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr uint32_t kAll = ~0u;
constexpr float kInf = CollisionWorld::kUnlimited;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const glm::quat kIdentity(1.f, 0.f, 0.f, 0.f);
const glm::vec3 kOne(1.f);
const glm::vec3 kDown(0.f, -1.f, 0.f);

glm::quat TurnY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f));
}

void ExpectVecNear(glm::vec3 actual, glm::vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

void ExpectMiss(const RayHit& hit) {
    EXPECT_FALSE(hit);
    EXPECT_EQ(hit.collider, 0u);
    EXPECT_EQ(hit.point, glm::vec3(0.f));
    EXPECT_EQ(hit.normal, glm::vec3(0.f));
    EXPECT_EQ(hit.distance, 0.f);
    EXPECT_EQ(hit.user, nullptr);
}

// Two worlds' answers to the same ray, bit for bit; whether it was a hit.
bool ExpectSameAnswer(const RayHit& a, const RayHit& b) {
    EXPECT_EQ(bool(a), bool(b));
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.distance, b.distance);
    return bool(a);
}

// A unit normal that faces the ray.
void ExpectProperNormal(const RayHit& hit, glm::vec3 direction) {
    EXPECT_NEAR(glm::length(hit.normal), 1.f, 1e-5f);
    EXPECT_LT(glm::dot(hit.normal, direction), 0.f);
}

// The terrain the game stands on: gentle waves, all above zero so that the field's own height range
// matters, and different along x and z so that a swapped axis shows.
float Terrain(float x, float z) {
    return 20.f + 3.f * std::sin(x / 150.f) + 3.f * std::sin(z / 110.f) + 2.f * std::sin((x + z) / 60.f) +
           0.01f * x;
}

struct Quad {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};

// A square in the plane y = height, wound so that it faces up.
Quad FlatQuad(float half, float height) {
    return {{{-half, height, -half}, {-half, height, half}, {half, height, half}, {half, height, -half}},
            {0, 1, 2, 0, 2, 3}};
}

class CollisionWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ClearCaptured();
        Log::StartCapture();
    }
    void TearDown() override {
        Log::StopCapture();
        Log::ClearCaptured();
    }

    RayHit Down(float x, float z, float fromY = 100.f, uint32_t mask = kAll) const {
        return world.Raycast({x, fromY, z}, kDown, kInf, mask);
    }

    CollisionWorld world;
};

// ---------------------------------------------------------------------------------------------- ids

TEST_F(CollisionWorldTest, IdsAreNonZeroAndDistinctWhileLive) {
    const Quad quad = FlatQuad(1.f, 0.f);
    const std::vector<float> heights(4, 0.f);
    std::set<uint32_t> live;
    auto createAll = [&] {
        for (uint32_t id :
             {world.CreateBox({}, kOne), world.CreateSphere({}, 1.f), world.CreateCapsule({}, 1.f, 3.f, 1),
              world.CreateTriangleMesh(quad.vertices, quad.indices),
              world.CreateHeightField(2, 2, heights, 1.f, 1.f)}) {
            EXPECT_NE(id, 0u);
            EXPECT_TRUE(live.insert(id).second) << "id " << id << " handed out twice";
            EXPECT_TRUE(world.Contains(id));
        }
    };
    createAll();
    const uint32_t gone = *live.begin();
    world.Destroy(gone);
    live.erase(gone);
    EXPECT_FALSE(world.Contains(gone));
    createAll();
}

TEST_F(CollisionWorldTest, DestroyedAndUnknownIdsAreIgnored) {
    const Quad quad = FlatQuad(1.f, 0.f);
    const uint32_t kept = world.CreateSphere({0.f, 0.f, 0.f}, 1.f);
    const uint32_t gone = world.CreateBox({0.f, 0.f, 0.f}, glm::vec3(5.f));
    world.Destroy(gone);
    int token = 0;
    for (uint32_t id : {gone, 0u, 987654u}) {
        SCOPED_TRACE(id);
        world.Destroy(id);
        world.SetPose(id, {1.f, 2.f, 3.f}, kIdentity, kOne);
        world.SetEnabled(id, true);
        world.SetLayer(id, 3);
        world.SetUser(id, &token);
        world.SetTriangleMesh(id, quad.vertices, quad.indices);
        EXPECT_FALSE(world.Contains(id));
        EXPECT_EQ(world.GetUser(id), nullptr);
    }
    EXPECT_TRUE(Log::Captured().empty());
    // The big box is gone; the sphere inside it is what the ray finds now.
    const RayHit hit = Down(0.f, 0.f);
    EXPECT_EQ(hit.collider, kept);
    EXPECT_NEAR(hit.point.y, 1.f, 1e-5f);
}

// -------------------------------------------------------------------------------------- ray rules

TEST_F(CollisionWorldTest, EmptyWorldMisses) {
    ExpectMiss(Down(0.f, 0.f));
    EXPECT_FALSE(world.RayAny({0.f, 10.f, 0.f}, kDown, kInf, kAll));
}

TEST_F(CollisionWorldTest, DegenerateQueriesMiss) {
    world.CreateBox({}, kOne);
    struct Case {
        const char* name;
        glm::vec3 origin;
        glm::vec3 direction;
        float length;
        uint32_t mask;
    };
    const Case cases[] = {
        {"zero direction", {0.f, 10.f, 0.f}, {0.f, 0.f, 0.f}, kInf, kAll},
        {"direction below 1e-5", {0.f, 10.f, 0.f}, {0.f, -1e-6f, 0.f}, kInf, kAll},
        {"zero length", {0.f, 10.f, 0.f}, kDown, 0.f, kAll},
        {"negative length", {0.f, 10.f, 0.f}, kDown, -20.f, kAll},
        {"negative unlimited length", {0.f, 10.f, 0.f}, kDown, -kInf, kAll},
        {"NaN length", {0.f, 10.f, 0.f}, kDown, kNaN, kAll},
        {"NaN origin", {0.f, kNaN, 0.f}, kDown, kInf, kAll},
        {"NaN origin x", {kNaN, 10.f, 0.f}, kDown, kInf, kAll},
        {"NaN origin z", {0.f, 10.f, kNaN}, kDown, kInf, kAll},
        {"infinite origin", {0.f, kInf, 0.f}, kDown, kInf, kAll},
        {"NaN direction", {0.f, 10.f, 0.f}, {0.f, kNaN, 0.f}, kInf, kAll},
        {"NaN direction x", {0.f, 10.f, 0.f}, {kNaN, -1.f, 0.f}, kInf, kAll},
        {"infinite direction", {0.f, 10.f, 0.f}, {0.f, -kInf, 0.f}, kInf, kAll},
        {"empty mask", {0.f, 10.f, 0.f}, kDown, kInf, 0u},
        {"pointing away", {0.f, 10.f, 0.f}, {0.f, 1.f, 0.f}, kInf, kAll},
        {"too short", {0.f, 10.f, 0.f}, kDown, 8.99f, kAll},
        {"passes beside", {1.01f, 10.f, 0.f}, kDown, kInf, kAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMiss(world.Raycast(c.origin, c.direction, c.length, c.mask));
        EXPECT_FALSE(world.RayAny(c.origin, c.direction, c.length, c.mask));
    }
}

TEST_F(CollisionWorldTest, DirectionIsNormalisedBeforeTheLengthApplies) {
    world.CreateBox({}, kOne);
    // The top face is 9 away; a direction of length 10 must not stretch the ray to 90.
    const glm::vec3 origin(0.f, 10.f, 0.f), longDown(0.f, -10.f, 0.f);
    EXPECT_FALSE(world.Raycast(origin, longDown, 8.9f, kAll));
    EXPECT_FALSE(world.RayAny(origin, longDown, 8.9f, kAll));
    const RayHit hit = world.Raycast(origin, longDown, 9.1f, kAll);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 9.f, 1e-5f);
    ExpectVecNear(hit.point, {0.f, 1.f, 0.f}, 1e-5f);
    EXPECT_TRUE(world.RayAny(origin, longDown, 9.1f, kAll));
}

TEST_F(CollisionWorldTest, ClosestHitWinsWhateverTheOrder) {
    int farUser = 0, nearUser = 0;
    const uint32_t far = world.CreateBox({0.f, 0.f, 0.f}, kOne);
    const uint32_t middle = world.CreateSphere({0.f, 5.f, 0.f}, 1.f);
    const uint32_t near = world.CreateBox({0.f, 10.f, 0.f}, kOne);
    world.SetUser(far, &farUser);
    world.SetUser(near, &nearUser);
    world.SetLayer(near, 2);

    RayHit hit = Down(0.f, 0.f, 30.f);
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.user, &nearUser);
    EXPECT_EQ(world.GetUser(near), &nearUser);
    EXPECT_NEAR(hit.distance, 19.f, 1e-5f);

    hit = Down(0.f, 0.f, 30.f, ~(1u << 2));
    EXPECT_EQ(hit.collider, middle);
    EXPECT_EQ(hit.user, nullptr);
    EXPECT_NEAR(hit.distance, 24.f, 1e-5f);

    world.Destroy(middle);
    hit = Down(0.f, 0.f, 30.f, ~(1u << 2));
    EXPECT_EQ(hit.collider, far);
    EXPECT_EQ(hit.user, &farUser);
    ExpectProperNormal(hit, kDown);
}

// --------------------------------------------------------------------------------- layers, enabled

TEST_F(CollisionWorldTest, LayerFilter) {
    struct Case {
        int layer;
        uint32_t mask;
        bool isHit;
    };
    const Case cases[] = {
        {0, 1u, true},
        {0, 2u, false},
        {4, 1u << 4, true},
        {4, ~(1u << 4), false},
        {31, 1u << 31, true},
        {31, 0x7fffffffu, false},
        {3, kAll, true},
        {1, Layers::Mask({"Ground", "Bug"}), true},
        {4, Layers::Mask({"Ground", "Bug"}), true},
        {3, Layers::Mask({"Ground", "Bug"}), false},
    };
    // Solids and meshes are kept apart inside the world; both must follow their layer.
    const Quad quad = FlatQuad(1.f, 0.f);
    const uint32_t ids[] = {world.CreateBox({}, kOne), world.CreateTriangleMesh(quad.vertices, quad.indices)};
    world.SetPose(ids[1], {10.f, 0.f, 0.f}, kIdentity, kOne);
    for (const Case& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer) + " mask " + std::to_string(c.mask));
        for (int k = 0; k < 2; ++k) {
            world.SetLayer(ids[k], c.layer);
            const float x = 10.f * k;
            EXPECT_EQ(Down(x, 0.f, 10.f, c.mask).collider, c.isHit ? ids[k] : 0u);
            EXPECT_EQ(world.RayAny({x, 10.f, 0.f}, kDown, 20.f, c.mask), c.isHit);
        }
    }
}

TEST_F(CollisionWorldTest, LayerOutsideTheTableIsRefused) {
    const uint32_t id = world.CreateBox({}, kOne);
    world.SetLayer(id, 4);
    world.SetLayer(id, 32);
    world.SetLayer(id, -1);
    EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: layer 32"), StartsWith("engine: layer -1")));
    EXPECT_TRUE(Down(0.f, 0.f, 10.f, 1u << 4));
}

TEST_F(CollisionWorldTest, DisabledColliderIsInvisibleAndBlocksNothing) {
    const uint32_t back = world.CreateBox({0.f, 0.f, 0.f}, kOne);
    const uint32_t front = world.CreateBox({0.f, 5.f, 0.f}, kOne);
    world.SetEnabled(front, false);
    EXPECT_EQ(Down(0.f, 0.f, 10.f).collider, back);
    world.SetEnabled(back, false);
    ExpectMiss(Down(0.f, 0.f, 10.f));
    EXPECT_FALSE(world.RayAny({0.f, 10.f, 0.f}, kDown, 20.f, kAll));
    // Changing the layer of a disabled collider must not bring it back.
    world.SetLayer(back, 2);
    EXPECT_FALSE(Down(0.f, 0.f, 10.f));
    world.SetEnabled(front, true);
    EXPECT_EQ(Down(0.f, 0.f, 10.f).collider, front);
    world.SetEnabled(back, true);
    EXPECT_EQ(Down(0.f, 0.f, 10.f, 1u << 2).collider, back);
}

TEST_F(CollisionWorldTest, UnusablePoseHidesTheColliderUntilAGoodOne) {
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const Case cases[] = {
        {"flat y scale", {}, kIdentity, {1.f, 0.f, 1.f}},
        {"all zero scale", {}, kIdentity, glm::vec3(0.f)},
        {"tiny x scale", {}, kIdentity, {1e-9f, 1.f, 1.f}},
        {"infinite scale", {}, kIdentity, {1.f, kInf, 1.f}},
        {"NaN position", {kNaN, 0.f, 0.f}, kIdentity, kOne},
        {"zero rotation", {}, glm::quat(0.f, 0.f, 0.f, 0.f), kOne},
        {"NaN rotation", {}, glm::quat(kNaN, 0.f, 0.f, 0.f), kOne},
    };
    const uint32_t other = world.CreateSphere({}, 1.f);
    world.SetPose(other, {50.f, 0.f, 0.f}, kIdentity, kOne);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int kind = 0; kind < 3; ++kind) {
            const uint32_t id = kind == 0   ? world.CreateBox({}, kOne)
                                : kind == 1 ? world.CreateSphere({}, 1.f)
                                            : world.CreateCapsule({}, 1.f, 4.f, 1);
            world.SetPose(id, c.position, c.rotation, c.scale);
            ExpectMiss(Down(0.f, 0.f, 100000.f));
            // The rest of the world, and its bounds, are untouched.
            const RayHit hit = Down(50.f, 0.f, 100000.f);
            EXPECT_EQ(hit.collider, other);
            EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
            world.SetPose(id, {0.f, 3.f, 0.f}, kIdentity, kOne);
            EXPECT_EQ(Down(0.f, 0.f).collider, id);
            world.Destroy(id);
        }
    }
}

// ------------------------------------------------------------------------------------------- pose

TEST_F(CollisionWorldTest, MovedColliderIsSeenByTheVeryNextRay) {
    const uint32_t id = world.CreateBox({}, kOne);
    EXPECT_TRUE(Down(0.f, 0.f));
    world.SetPose(id, {40.f, 0.f, 0.f}, kIdentity, kOne);
    EXPECT_FALSE(Down(0.f, 0.f));
    EXPECT_EQ(Down(40.f, 0.f).collider, id);
    // Small steps, as a walking unit makes them: the edge is where the pose says, not where it was.
    for (float x : {40.3f, 40.6f, 40.2f, 40.f}) {
        world.SetPose(id, {x, 0.f, 0.f}, kIdentity, kOne);
        EXPECT_TRUE(Down(x + 0.99f, 0.f)) << x;
        EXPECT_FALSE(Down(x + 1.01f, 0.f)) << x;
        EXPECT_NEAR(world.Raycast({x + 5.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, 10.f, kAll).distance, 4.f, 1e-5f)
            << x;
    }
    // Far from everything else, and cast from far above: the clipping bounds follow the move.
    world.SetPose(id, {20000.f, -500.f, 0.f}, kIdentity, kOne);
    const RayHit hit = Down(20000.f, 0.f, 100000.f);
    EXPECT_EQ(hit.collider, id);
    EXPECT_NEAR(hit.point.y, -499.f, 1e-3f);
}

// A box is filed under the cell of its centre and reaches into the cells beside it; a ray straight down
// in such a neighbour, or on a corner shared by four, must still find it, and just past its side miss it.
TEST_F(CollisionWorldTest, StraightRaysFindABoxFromTheCellsItReachesInto) {
    struct Case {
        glm::vec3 centre;
        float half;
    };
    // Level-0 cells are 16 wide, the 40-wide boxes go to 64-wide cells; centres near a side and a corner,
    // either side of zero, and one in the middle of its cell.
    const Case cases[] = {
        {{12.f, 0.f, 8.f}, 5.f},    {{4.f, 0.f, 8.f}, 5.f},      {{12.f, 0.f, 13.f}, 5.f},
        {{-12.f, 0.f, -3.f}, 5.f},  {{-1.f, 0.f, -15.f}, 5.f},   {{8.f, 0.f, 8.f}, 5.f},
        {{50.f, 0.f, 60.f}, 20.f},  {{-60.f, 0.f, -5.f}, 20.f},  {{1000.f, 0.f, -1001.f}, 7.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("box at " + std::to_string(c.centre.x) + ", " + std::to_string(c.centre.z));
        CollisionWorld fresh;
        const uint32_t id = fresh.CreateBox({}, glm::vec3(c.half));
        fresh.SetPose(id, c.centre, kIdentity, kOne);
        for (float sx : {-1.f, 0.f, 1.f})
            for (float sz : {-1.f, 0.f, 1.f})
                for (float inset : {0.01f, -0.01f}) {
                    const float x = c.centre.x + sx * (c.half - inset), z = c.centre.z + sz * (c.half - inset);
                    const bool isInside = inset > 0.f || (sx == 0.f && sz == 0.f);
                    const RayHit hit = fresh.Raycast({x, 100.f, z}, kDown, kInf, kAll);
                    EXPECT_EQ(hit.collider, isInside ? id : 0u) << x << ", " << z;
                    if (hit) {
                        EXPECT_NEAR(hit.point.y, c.half, 1e-4f);
                    }
                }
    }
}

// A slanted ray searches around the cells it crosses as far as the level's members reach out of their
// own cells, for the layers it sees; that distance changes as members move and as layers come and go,
// and the next ray must search as far as it now is. The box stands in cell 1 of 16-unit cells, the
// rays pass over cell 2, where only its reach brings it; the sphere keeps the level from emptying.
TEST_F(CollisionWorldTest, SlantedRaysSearchAsFarAsTheLevelNowReaches) {
    // The box first: made at the origin it reaches far out of cell 0, which the level forgets only when
    // the box leaves it empty.
    const uint32_t box = world.CreateBox({}, glm::vec3(7.9f));
    world.SetLayer(box, 2);
    world.SetPose(box, {24.f, 0.f, 8.f}, kIdentity, kOne);
    const uint32_t sphere = world.CreateSphere({}, 1.f);
    world.SetLayer(sphere, 1);
    world.SetPose(sphere, {8.f, 0.f, 8.f}, kIdentity, kOne);
    const uint32_t mask = (1u << 1) | (1u << 2);
    struct Step {
        const char* change;
        void (*apply)(CollisionWorld& w, uint32_t box);
        bool isHit;
    };
    const Step steps[] = {
        {"within its cell, reaching nowhere", [](CollisionWorld&, uint32_t) {}, false},
        {"moved in its cell to reach 6 into the next",
         [](CollisionWorld& w, uint32_t id) { w.SetPose(id, {30.f, 0.f, 8.f}, kIdentity, kOne); }, true},
        {"disabled", [](CollisionWorld& w, uint32_t id) { w.SetEnabled(id, false); }, false},
        {"enabled again", [](CollisionWorld& w, uint32_t id) { w.SetEnabled(id, true); }, true},
        {"on a layer the rays do not see", [](CollisionWorld& w, uint32_t id) { w.SetLayer(id, 3); }, false},
        {"back on its layer", [](CollisionWorld& w, uint32_t id) { w.SetLayer(id, 2); }, true},
    };
    // With no zero component, and with one.
    const glm::vec3 directions[] = {glm::normalize(glm::vec3(0.05f, -1.f, 0.05f)),
                                    glm::normalize(glm::vec3(0.05f, -1.f, 0.f))};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply(world, box);
        for (const glm::vec3& direction : directions) {
            const RayHit hit = world.Raycast({35.f, 20.f, 8.5f}, direction, 40.f, mask);
            EXPECT_EQ(hit.collider, step.isHit ? box : 0u) << direction.z;
            if (hit) {
                EXPECT_NEAR(hit.point.y, 7.9f, 1e-4f);
            }
        }
    }
}

// A pose is set again and again while nothing moves; each part of it must still count when it alone
// changes, and the very same pose must bring back a collider that an unusable one hid.
TEST_F(CollisionWorldTest, EachPartOfAPoseCountsWhenItAloneChanges) {
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
        bool isBetweenUnusable;
        // Down rays at x = 3 and at z = 3, for a bar 8 long along x at the origin.
        bool isHitAtX3, isHitAtZ3;
    };
    const Case cases[] = {
        {"unchanged", {}, kIdentity, kOne, false, true, false},
        {"turned only", {}, TurnY(90.f), kOne, false, false, true},
        {"scaled only", {}, kIdentity, {0.5f, 1.f, 1.f}, false, false, false},
        {"moved only", {0.f, 0.f, 3.f}, kIdentity, kOne, false, false, true},
        {"unchanged after an unusable pose", {}, kIdentity, kOne, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int kind = 0; kind < 2; ++kind) {
            const uint32_t id =
                kind == 0 ? world.CreateBox({}, {4.f, 1.f, 1.f}) : world.CreateCapsule({}, 1.f, 8.f, 0);
            world.SetPose(id, {}, kIdentity, kOne);
            ASSERT_EQ(Down(3.f, 0.f).collider, id);
            if (c.isBetweenUnusable) {
                world.SetPose(id, {kNaN, 0.f, 0.f}, kIdentity, kOne);
                ExpectMiss(Down(3.f, 0.f));
            }
            world.SetPose(id, c.position, c.rotation, c.scale);
            EXPECT_EQ(Down(3.f, 0.f).collider, c.isHitAtX3 ? id : 0u);
            EXPECT_EQ(Down(0.f, 3.f).collider, c.isHitAtZ3 ? id : 0u);
            world.Destroy(id);
        }
    }
}

TEST_F(CollisionWorldTest, ShapesFollowPoseScaleAndCenter) {
    enum Kind { Box, Sphere, Capsule };
    struct Case {
        const char* name;
        Kind kind;
        glm::vec3 center;
        glm::vec3 size; // box half extents, or (radius, height, axis)
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
        glm::vec3 origin;
        glm::vec3 direction;
        float distance; // < 0: a miss
        glm::vec3 normal;
    };
    const glm::vec3 left(-1.f, 0.f, 0.f), up(0.f, 1.f, 0.f), right(1.f, 0.f, 0.f);
    const Case cases[] = {
        {"box scaled per axis, top",
         Box,
         {0.f, 1.f, 0.f},
         kOne,
         {10.f, 0.f, 0.f},
         kIdentity,
         {2.f, 3.f, 4.f},
         {10.f, 20.f, 0.f},
         kDown,
         14.f,
         up},
        {"box scaled per axis, side",
         Box,
         {0.f, 1.f, 0.f},
         kOne,
         {10.f, 0.f, 0.f},
         kIdentity,
         {2.f, 3.f, 4.f},
         {30.f, 3.f, 0.f},
         left,
         18.f,
         right},
        {"box turned about y",
         Box,
         {},
         {1.f, 1.f, 3.f},
         {},
         TurnY(90.f),
         kOne,
         {20.f, 0.f, 0.f},
         left,
         17.f,
         right},
        {"center turns with the node",
         Box,
         {0.f, 0.f, 5.f},
         kOne,
         {},
         TurnY(90.f),
         kOne,
         {5.f, 10.f, 0.f},
         kDown,
         9.f,
         up},
        {"center turns with the node, old place",
         Box,
         {0.f, 0.f, 5.f},
         kOne,
         {},
         TurnY(90.f),
         kOne,
         {0.f, 10.f, 5.f},
         kDown,
         -1.f,
         {}},
        {"negative scale mirrors the center",
         Box,
         {2.f, 0.f, 0.f},
         kOne,
         {},
         kIdentity,
         {-1.f, 1.f, 1.f},
         {-2.f, 10.f, 0.f},
         kDown,
         9.f,
         up},
        {"sphere takes the largest axis",
         Sphere,
         {},
         {1.f, 0.f, 0.f},
         {},
         kIdentity,
         {1.f, 3.f, 2.f},
         {0.f, 10.f, 0.f},
         kDown,
         7.f,
         up},
        {"capsule height is tip to tip",
         Capsule,
         {0.f, 4.f, 0.f},
         {2.f, 8.f, 1.f},
         {},
         kIdentity,
         kOne,
         {0.f, 20.f, 0.f},
         kDown,
         12.f,
         up},
        {"capsule side",
         Capsule,
         {0.f, 4.f, 0.f},
         {2.f, 8.f, 1.f},
         {},
         kIdentity,
         kOne,
         {10.f, 4.f, 0.f},
         left,
         8.f,
         right},
        {"capsule lower cap",
         Capsule,
         {0.f, 4.f, 0.f},
         {2.f, 8.f, 1.f},
         {},
         kIdentity,
         kOne,
         {0.f, -10.f, 0.f},
         up,
         10.f,
         kDown},
        {"capsule along x",
         Capsule,
         {},
         {1.f, 6.f, 0.f},
         {},
         kIdentity,
         kOne,
         {10.f, 0.f, 0.f},
         left,
         7.f,
         right},
        {"capsule along z",
         Capsule,
         {},
         {1.f, 6.f, 2.f},
         {},
         kIdentity,
         kOne,
         {0.f, 0.f, -10.f},
         {0.f, 0.f, 1.f},
         7.f,
         {0.f, 0.f, -1.f}},
        {"capsule shorter than its width is a sphere",
         Capsule,
         {},
         {2.f, 1.f, 1.f},
         {},
         kIdentity,
         kOne,
         {0.f, 10.f, 0.f},
         kDown,
         8.f,
         up},
        {"capsule length scales along its axis",
         Capsule,
         {},
         {1.f, 4.f, 1.f},
         {},
         kIdentity,
         {1.f, 2.f, 1.f},
         {0.f, 10.f, 0.f},
         kDown,
         6.f,
         up},
        {"capsule radius takes the larger other axis",
         Capsule,
         {},
         {1.f, 4.f, 1.f},
         {},
         kIdentity,
         {1.f, 1.f, 3.f},
         {10.f, 0.f, 0.f},
         left,
         7.f,
         right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t id = 0;
        switch (c.kind) {
        case Box:
            id = world.CreateBox(c.center, c.size);
            break;
        case Sphere:
            id = world.CreateSphere(c.center, c.size.x);
            break;
        case Capsule:
            id = world.CreateCapsule(c.center, c.size.x, c.size.y, static_cast<int>(c.size.z));
            break;
        }
        world.SetPose(id, c.position, c.rotation, c.scale);
        const RayHit hit = world.Raycast(c.origin, c.direction, kInf, kAll);
        if (c.distance < 0.f) {
            ExpectMiss(hit);
        } else {
            ASSERT_EQ(hit.collider, id);
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
            ExpectVecNear(hit.point, c.origin + c.direction * c.distance, 1e-4f);
            ExpectVecNear(hit.normal, c.normal, 1e-4f);
        }
        world.Destroy(id);
    }
}

TEST_F(CollisionWorldTest, RayStartingInsideAConvexColliderPassesThroughIt) {
    const uint32_t wall = world.CreateBox({0.f, 0.f, 30.f}, {10.f, 10.f, 1.f});
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const uint32_t id = kind == 0   ? world.CreateBox({}, glm::vec3(2.f))
                            : kind == 1 ? world.CreateSphere({}, 2.f)
                                        : world.CreateCapsule({}, 2.f, 8.f, 2);
        // From the centre, and from just inside the surface facing out and facing in.
        for (glm::vec3 origin : {glm::vec3(0.f), glm::vec3(0.f, 0.f, 1.9f), glm::vec3(0.f, 0.f, -1.9f)}) {
            const RayHit hit = world.Raycast(origin, {0.f, 0.f, 1.f}, 100.f, kAll);
            EXPECT_EQ(hit.collider, wall);
            EXPECT_NEAR(hit.distance, 29.f - origin.z, 1e-4f);
        }
        EXPECT_FALSE(world.RayAny({}, {0.f, 0.f, 1.f}, 20.f, kAll));
        // Fired at from outside, it is still there.
        EXPECT_EQ(world.Raycast({0.f, 0.f, -20.f}, {0.f, 0.f, 1.f}, 100.f, kAll).collider, id);
        world.Destroy(id);
    }
}

// The exact solutions for boxes, spheres and capsules must agree with Bullet's own convex cast.
TEST_F(CollisionWorldTest, ExactConvexRaysAgreeWithBullet) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    auto randomVec = [&] { return glm::vec3(unit(rng), unit(rng), unit(rng)); };
    int hits = 0;
    for (int shape = 0; shape < 60; ++shape) {
        const glm::vec3 size = glm::vec3(1.5f) + randomVec();
        uint32_t id = 0;
        float reach = 0.f; // a radius of the solid's inner core
        const int kind = shape % 3;
        if (kind == 0) {
            id = world.CreateBox({}, size);
            reach = std::min({size.x, size.y, size.z});
        } else if (kind == 1) {
            id = world.CreateSphere({}, size.x);
            reach = size.x;
        } else {
            id = world.CreateCapsule({}, size.x, 2.f * size.x + 3.f * size.y, shape % 4 == 0 ? 0 : 1);
            reach = size.x;
        }
        const glm::vec3 position = randomVec() * 50.f;
        const glm::quat rotation = glm::normalize(glm::quat(unit(rng), unit(rng), unit(rng), unit(rng)));
        world.SetPose(id, position, rotation, kOne);
        for (int ray = 0; ray < 20; ++ray) {
            const glm::vec3 direction = glm::normalize(randomVec() + glm::vec3(0.f, 0.f, 0.01f));
            // Aimed at the core: both must hit. Passing well outside: both must miss.
            const bool isAimed = ray % 2 == 0;
            glm::vec3 aim = position + randomVec() * (0.5f * reach);
            if (!isAimed) aim = position + glm::normalize(glm::cross(direction, randomVec())) * 20.f;
            const glm::vec3 origin = aim - direction * 30.f;
            world.isBulletNarrowphaseOnly = false;
            const RayHit exact = world.Raycast(origin, direction, 60.f, kAll);
            world.isBulletNarrowphaseOnly = true;
            const RayHit bullet = world.Raycast(origin, direction, 60.f, kAll);
            ASSERT_EQ(static_cast<bool>(exact), isAimed) << "shape " << shape << " ray " << ray;
            ASSERT_EQ(static_cast<bool>(bullet), isAimed) << "shape " << shape << " ray " << ray;
            if (!isAimed) continue;
            ++hits;
            EXPECT_NEAR(exact.distance, bullet.distance, 0.02f) << "shape " << shape << " ray " << ray;
            ExpectProperNormal(exact, direction);
            if (kind != 0) {
                EXPECT_GT(glm::dot(exact.normal, bullet.normal), 0.99f);
            }
        }
        world.isBulletNarrowphaseOnly = false;
        world.Destroy(id);
    }
    EXPECT_EQ(hits, 600);
}

TEST_F(CollisionWorldTest, InsideStartDecidesWhetherAStartWithinASolidHitsIt) {
    const uint32_t wall = world.CreateBox({0.f, 0.f, 30.f}, {10.f, 10.f, 1.f});
    struct Case {
        const char* name;
        uint32_t id;
        glm::vec3 origin;
    };
    const Case cases[] = {
        {"box, centre", world.CreateBox({}, glm::vec3(2.f)), {0.f, 0.f, 0.f}},
        {"sphere, near the surface", world.CreateSphere({}, 2.f), {0.f, 1.9f, 0.f}},
        {"capsule, in an end cap", world.CreateCapsule({}, 2.f, 8.f, 2), {0.f, 0.f, -3.5f}},
    };
    const glm::vec3 direction = glm::normalize(glm::vec3(0.1f, 0.f, 1.f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Case& other : cases)
            world.SetEnabled(other.id, other.id == c.id);
        const RayHit hit = world.Raycast(c.origin, direction, 100.f, kAll, InsideStart::Hit);
        EXPECT_EQ(hit.collider, c.id);
        EXPECT_EQ(hit.distance, 0.f);
        EXPECT_EQ(hit.point, c.origin);
        ExpectVecNear(hit.normal, -direction, 1e-6f);
        EXPECT_TRUE(world.RayAny(c.origin, direction, 0.5f, kAll, InsideStart::Hit));
        // Passing out, as by default, the wall behind is the first thing met.
        EXPECT_EQ(world.Raycast(c.origin, direction, 100.f, kAll, InsideStart::PassOut).collider, wall);
        EXPECT_FALSE(world.RayAny(c.origin, direction, 0.5f, kAll));
        // The layer still decides first.
        EXPECT_EQ(world.Raycast(c.origin, direction, 100.f, ~1u, InsideStart::Hit).collider, 0u);
    }
}

// Bullet's copy of every pose is brought up to date only when Bullet answers a query; whatever changed
// since its last one must show in its next.
TEST_F(CollisionWorldTest, BulletSeesEveryChangeMadeSinceItsLastQuery) {
    const uint32_t box = world.CreateBox({}, kOne);
    const uint32_t ball = world.CreateSphere({}, 1.f);
    world.SetPose(ball, {20.f, 0.f, 0.f}, kIdentity, kOne);
    world.isBulletNarrowphaseOnly = true;
    EXPECT_EQ(Down(0.f, 0.f).collider, box);

    world.SetPose(box, {5.f, 0.f, 0.f}, kIdentity, kOne);
    world.SetPose(box, {7.f, 0.f, 0.f}, kIdentity, kOne);
    EXPECT_FALSE(Down(0.f, 0.f));
    EXPECT_EQ(Down(7.f, 0.f).collider, box);
    EXPECT_NEAR(Down(7.f, 0.f).point.y, 1.f, 0.02f);

    // Back and forth between the two answers, with moves in between.
    world.isBulletNarrowphaseOnly = false;
    world.SetPose(box, {40.f, 0.f, 0.f}, kIdentity, {3.f, 3.f, 3.f});
    world.SetPose(ball, {60.f, 5.f, 0.f}, kIdentity, kOne);
    EXPECT_EQ(Down(40.f, 0.f).collider, box);
    world.isBulletNarrowphaseOnly = true;
    EXPECT_FALSE(Down(7.f, 0.f));
    EXPECT_NEAR(Down(42.5f, 0.f).point.y, 3.f, 0.02f);
    EXPECT_NEAR(Down(60.f, 0.f).point.y, 6.f, 0.02f);
    world.SetLayer(ball, 5);
    world.SetEnabled(box, false);
    EXPECT_FALSE(Down(40.f, 0.f));
    EXPECT_FALSE(Down(60.f, 0.f, 100.f, 1u));
    EXPECT_EQ(Down(60.f, 0.f, 100.f, 1u << 5).collider, ball);
    world.Destroy(ball);
    EXPECT_FALSE(world.RayAny({60.f, 100.f, 0.f}, kDown, kInf, kAll));
}

// Spheres from centimetres to beyond the largest grid cell, packed close and spread wide, moved, rescaled,
// hidden, re-layered and replaced between rounds of rays: the grid must find exactly the closest hit a
// search of every sphere finds.
TEST_F(CollisionWorldTest, GridFindsTheClosestHitAnExhaustiveSearchFinds) {
    struct Ball {
        uint32_t id = 0;
        glm::vec3 centre{0.f};
        float radius = 1.f;
        float scale = 1.f;
        int layer = 0;
        bool isEnabled = true;
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.f, 1.f), zeroOne(0.f, 1.f);
    auto randomPlace = [&](Ball& b) {
        const float spread = zeroOne(rng) < 0.8f ? 300.f : 40000.f;
        b.centre = glm::vec3(unit(rng), 0.1f * unit(rng), unit(rng)) * spread;
    };
    auto make = [&](Ball& b) {
        const float size = zeroOne(rng);
        b.radius = size < 0.7f    ? 0.05f + 3.f * zeroOne(rng)
                   : size < 0.95f ? 8.f + 150.f * zeroOne(rng)
                                  : 20000.f;
        b.id = world.CreateSphere({}, b.radius);
        b.scale = 1.f;
        b.layer = static_cast<int>(zeroOne(rng) * 3.f);
        b.isEnabled = true;
        randomPlace(b);
        world.SetPose(b.id, b.centre, kIdentity, glm::vec3(b.scale));
        world.SetLayer(b.id, b.layer);
    };
    std::vector<Ball> balls(400);
    for (Ball& b : balls)
        make(b);

    // The closest hit by testing every sphere, in double; false when a sphere is grazed or the origin sits
    // on a surface, where rounding may fairly decide either way.
    struct Expected {
        uint32_t id = 0;
        double distance = 0.0;
    };
    auto search = [&](glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask, Expected& out) {
        const glm::dvec3 o(origin), d = glm::normalize(glm::dvec3(direction));
        out = {};
        double best = static_cast<double>(length);
        for (const Ball& b : balls) {
            if (!b.isEnabled || (mask & (1u << b.layer)) == 0) continue;
            // The world keeps the scaled radius in float, as it is given.
            const double r = static_cast<double>(b.radius * b.scale);
            const glm::dvec3 p = o - glm::dvec3(b.centre);
            const double along = -glm::dot(p, d);
            const double miss2 = glm::dot(p, p) - along * along;
            if (std::abs(std::sqrt(std::max(miss2, 0.0)) - r) < 1e-4 * r + 1e-4) return false;
            if (std::abs(glm::length(p) - r) < 1e-4 * r + 1e-4) return false;
            if (glm::dot(p, p) < r * r || miss2 > r * r) continue;
            const double t = along - std::sqrt(r * r - miss2);
            if (t < 0.0 || t > best) continue;
            if (out.id != 0 && std::abs(t - out.distance) < 1e-3) return false;
            if (out.id != 0 && t > out.distance) continue;
            out = {b.id, t};
            best = std::max(t, 0.0) + 1e-3; // keep near-ties in view
        }
        return true;
    };

    int hits = 0, checked = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int ray = 0; ray < 400; ++ray) {
            const float kind = zeroOne(rng);
            glm::vec3 origin =
                glm::vec3(unit(rng), 0.3f * unit(rng), unit(rng)) * (kind < 0.8f ? 350.f : 45000.f);
            glm::vec3 direction = glm::vec3(unit(rng), unit(rng), unit(rng));
            if (ray % 5 == 0) direction = {0.f, ray % 2 ? 1.f : -1.f, 0.f};
            if (ray % 7 == 0) direction = {ray % 2 ? 1.f : -1.f, 0.f, 0.f};
            if (glm::length(direction) < 0.1f) direction = {0.f, 0.f, 1.f};
            // Every third ray grazes the edge of some sphere, where a cell's reach is tested hardest.
            if (ray % 3 == 2) {
                const Ball& b = balls[static_cast<size_t>(zeroOne(rng) * (balls.size() - 1))];
                const glm::vec3 side =
                    glm::normalize(glm::vec3(unit(rng), 0.2f * unit(rng), unit(rng)) + 1e-3f);
                const glm::vec3 edge = b.centre + side * (0.98f * b.radius * b.scale);
                direction = glm::normalize(glm::cross(side, glm::vec3(unit(rng), unit(rng), unit(rng))));
                origin = edge - direction * (b.radius * b.scale * (0.5f + 3.f * zeroOne(rng)) + 1.f);
            }
            const float lengths[] = {4.f, 60.f, 2000.f, kInf};
            const float length = lengths[ray % 4];
            const uint32_t masks[] = {kAll, 1u, 2u | 4u, 1u | 4u};
            const uint32_t mask = masks[(ray / 4) % 4];
            Expected expected;
            if (!search(origin, direction, length, mask, expected)) continue;
            ++checked;
            const RayHit hit = world.Raycast(origin, direction, length, mask);
            ASSERT_EQ(hit.collider, expected.id) << "ray " << ray;
            EXPECT_EQ(world.RayAny(origin, direction, length, mask), expected.id != 0) << "ray " << ray;
            if (!hit) continue;
            ++hits;
            EXPECT_NEAR(hit.distance, expected.distance, 1e-6 * expected.distance + 1e-3) << "ray " << ray;
        }
        // Small steps and long jumps, growth and shrinking, hiding, re-layering, replacing.
        for (Ball& b : balls) {
            const float change = zeroOne(rng);
            if (change < 0.3f) {
                b.centre += glm::vec3(unit(rng), 0.f, unit(rng)) * 3.f;
            } else if (change < 0.4f) {
                randomPlace(b);
            } else if (change < 0.5f) {
                b.scale = 0.2f + 20.f * zeroOne(rng);
            } else if (change < 0.55f) {
                b.isEnabled = !b.isEnabled;
                world.SetEnabled(b.id, b.isEnabled);
            } else if (change < 0.6f) {
                b.layer = (b.layer + 1) % 3;
                world.SetLayer(b.id, b.layer);
            } else if (change < 0.65f) {
                world.Destroy(b.id);
                make(b);
                continue;
            }
            world.SetPose(b.id, b.centre, kIdentity, glm::vec3(b.scale));
        }
    }
    EXPECT_GT(checked, 2000);
    EXPECT_GT(hits, 300);
}

// ------------------------------------------------------------------------------------------- mesh

TEST_F(CollisionWorldTest, MeshIsHitFromBothSidesFacingTheRay) {
    const Quad quad = FlatQuad(5.f, 0.f);
    const uint32_t id = world.CreateTriangleMesh(quad.vertices, quad.indices);
    const RayHit fromAbove = world.Raycast({1.f, 10.f, 2.f}, kDown, 20.f, kAll);
    const RayHit fromBelow = world.Raycast({1.f, -10.f, 2.f}, {0.f, 1.f, 0.f}, 20.f, kAll);
    for (const RayHit* hit : {&fromAbove, &fromBelow}) {
        ASSERT_EQ(hit->collider, id);
        EXPECT_NEAR(hit->distance, 10.f, 1e-5f);
        ExpectVecNear(hit->point, {1.f, 0.f, 2.f}, 1e-5f);
    }
    ExpectVecNear(fromAbove.normal, {0.f, 1.f, 0.f}, 1e-6f);
    ExpectVecNear(fromBelow.normal, {0.f, -1.f, 0.f}, 1e-6f);

    // A closed mesh is no convex shape: a ray from inside hits its wall.
    const std::vector<glm::vec3> cube = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<uint32_t> faces = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                         3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
    const uint32_t box = world.CreateTriangleMesh(cube, faces);
    world.SetPose(box, {0.f, 20.f, 0.f}, kIdentity, kOne);
    const RayHit inside = world.Raycast({0.f, 20.f, 0.f}, {1.f, 0.f, 0.f}, 10.f, kAll);
    EXPECT_EQ(inside.collider, box);
    EXPECT_NEAR(inside.distance, 1.f, 1e-5f);
    ExpectVecNear(inside.normal, {-1.f, 0.f, 0.f}, 1e-6f);
}

TEST_F(CollisionWorldTest, ScaledMeshGivesTheScaledNormal) {
    // The plane y = x, stretched to y = x / 2 by the node's scale.
    const std::vector<glm::vec3> vertices = {{-10, -10, -10}, {-10, -10, 10}, {10, 10, 10}, {10, 10, -10}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    const uint32_t id = world.CreateTriangleMesh(vertices, indices);
    world.SetPose(id, {}, kIdentity, {2.f, 1.f, 1.f});
    const RayHit hit = world.Raycast({4.f, 10.f, 0.f}, kDown, 20.f, kAll);
    ASSERT_EQ(hit.collider, id);
    ExpectVecNear(hit.point, {4.f, 2.f, 0.f}, 1e-5f);
    ExpectVecNear(hit.normal, glm::vec3(-1.f, 2.f, 0.f) / std::sqrt(5.f), 1e-5f);
}

// Meshes made from the same triangles share their geometry; each keeps its own pose and scale, and
// outlives the others' destruction or replacement.
TEST_F(CollisionWorldTest, MeshesOfTheSameTrianglesAnswerEachForItself) {
    const Quad quad = FlatQuad(5.f, 1.f), other = FlatQuad(5.f, 4.f);
    const uint32_t a = world.CreateTriangleMesh(quad.vertices, quad.indices);
    const uint32_t b = world.CreateTriangleMesh(quad.vertices, quad.indices);
    const uint32_t c = world.CreateTriangleMesh(quad.vertices, quad.indices);
    world.SetPose(b, {50.f, 0.f, 0.f}, kIdentity, {1.f, 3.f, 1.f});
    world.SetPose(c, {100.f, 0.f, 0.f}, kIdentity, kOne);
    EXPECT_NEAR(Down(0.f, 0.f).point.y, 1.f, 1e-5f);
    EXPECT_NEAR(Down(50.f, 0.f).point.y, 3.f, 1e-5f);
    world.Destroy(a);
    world.SetTriangleMesh(c, other.vertices, other.indices);
    EXPECT_FALSE(Down(0.f, 0.f));
    EXPECT_EQ(Down(50.f, 0.f).collider, b);
    EXPECT_NEAR(Down(50.f, 0.f).point.y, 3.f, 1e-5f);
    EXPECT_NEAR(Down(100.f, 0.f).point.y, 4.f, 1e-5f);
    // Made again after all of its users are gone.
    world.Destroy(b);
    const uint32_t d = world.CreateTriangleMesh(quad.vertices, quad.indices);
    EXPECT_EQ(Down(0.f, 0.f).collider, d);
}

// Another tile of the same ground is made in play from triangles a standing mesh was made from: it takes
// that geometry without copying the triangles first. Triangles that need cleaning still get it, line
// and all, and end up sharing the clean mesh's geometry.
TEST_F(CollisionWorldTest, AMeshOfStandingTrianglesIsMadeWithoutACopy) {
    const Quad quad = FlatQuad(5.f, 1.f);
    const uint32_t first = world.CreateTriangleMesh(quad.vertices, quad.indices);
    // The records' and ids' memory taken once, as a level's start does.
    world.Destroy(world.CreateTriangleMesh(quad.vertices, quad.indices));
    const long before = allocations::Count();
    const uint32_t again = world.CreateTriangleMesh(quad.vertices, quad.indices);
    if (BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    world.SetPose(again, {50.f, 0.f, 0.f}, kIdentity, {1.f, 3.f, 1.f});
    EXPECT_EQ(Down(0.f, 0.f).collider, first);
    EXPECT_EQ(Down(50.f, 0.f).collider, again);
    EXPECT_NEAR(Down(50.f, 0.f).point.y, 3.f, 1e-5f);

    std::vector<uint32_t> withBad = quad.indices;
    withBad.insert(withBad.end(), {0, 1, 9});
    const uint32_t cleaned = world.CreateTriangleMesh(quad.vertices, withBad);
    EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: triangle mesh: dropped 1 triangles")));
    world.SetPose(cleaned, {100.f, 0.f, 0.f}, kIdentity, kOne);
    EXPECT_EQ(Down(100.f, 0.f).collider, cleaned);
    EXPECT_NEAR(Down(100.f, 0.f).point.y, 1.f, 1e-5f);
}

// Mesh rays go into the mesh's frame by a transform kept with the pose: after moves, turns and new
// scales, ground rays find to the last bit what they find on the same mesh made at the final pose.
TEST_F(CollisionWorldTest, MovedMeshAnswersAsOneMadeWhereItNowIs) {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            const float x = 2.f * static_cast<float>(i), z = 2.f * static_cast<float>(j);
            vertices.emplace_back(x, Terrain(20.f * x, 35.f * z) - 20.f, z);
        }
    for (uint32_t j = 0; j < 5; ++j)
        for (uint32_t i = 0; i < 5; ++i) {
            const uint32_t k = i + 6 * j;
            indices.insert(indices.end(), {k, k + 6, k + 1, k + 1, k + 6, k + 7});
        }
    const glm::vec3 position(-12.f, 2.f, 7.f), scale(2.f, 0.5f, 1.25f);
    const glm::quat rotation = TurnY(-35.f);
    const uint32_t moved = world.CreateTriangleMesh(vertices, indices);
    world.SetPose(moved, {5.f, 1.f, -3.f}, TurnY(20.f), {1.f, 1.5f, 1.f});
    ASSERT_TRUE(Down(9.f, 0.f));
    world.SetPose(moved, position, rotation, scale);
    CollisionWorld fresh;
    fresh.SetPose(fresh.CreateTriangleMesh(vertices, indices), position, rotation, scale);
    int hits = 0;
    for (float x = -20.f; x <= 20.f; x += 0.75f)
        for (float z = -5.f; z <= 30.f; z += 0.75f) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
            hits += ExpectSameAnswer(Down(x, z), fresh.Raycast({x, 100.f, z}, kDown, kInf, kAll));
        }
    EXPECT_GT(hits, 100);
}

// Solids are moved by the hundred a frame at the scale they were built with, on a path of their own; after
// any walk of small steps, turns and jumps across cells, a solid answers every ray bit for bit as one
// made where it now stands.
TEST_F(CollisionWorldTest, MovedSolidAnswersAsOneMadeWhereItNowIs) {
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const glm::quat tilted = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.f, 2.f, -0.5f)));
    // Steps inside a cell, into the next one and far away; about the upright axis, tilted and back to
    // unturned; and a rescale, after which the walk goes on at the new scale.
    const std::vector<std::vector<Pose>> walks = {
        {{{1.f, 0.f, 2.f}, kIdentity, kOne}, {{1.3f, 0.2f, 2.1f}, TurnY(10.f), kOne},
         {{1.3f, 0.2f, 2.1f}, TurnY(12.f), kOne}, {{17.5f, -1.f, 3.f}, TurnY(12.f), kOne},
         {{17.5f, -1.f, 3.f}, kIdentity, kOne}},
        {{{-3.f, 1.f, -3.f}, tilted, kOne}, {{-3.5f, 1.f, -2.f}, tilted, kOne},
         {{500.f, 2.f, -700.f}, TurnY(-80.f), kOne}, {{-6.f, 0.5f, 1.f}, tilted, kOne}},
        {{{2.f, 0.f, 0.f}, TurnY(30.f), {1.5f, 1.5f, 1.5f}},
         {{2.5f, 0.f, 0.5f}, TurnY(35.f), {1.5f, 1.5f, 1.5f}},
         {{-9.f, 0.f, 4.f}, tilted, {1.5f, 1.5f, 1.5f}}},
    };
    using Make = uint32_t (*)(CollisionWorld&);
    const std::pair<const char*, Make> kinds[] = {
        {"box", [](CollisionWorld& w) { return w.CreateBox({0.5f, 1.f, 0.f}, {2.f, 1.f, 3.f}); }},
        {"sphere", [](CollisionWorld& w) { return w.CreateSphere({0.f, 1.5f, 0.5f}, 2.f); }},
        {"capsule along y", [](CollisionWorld& w) { return w.CreateCapsule({0.f, 4.f, 0.f}, 2.f, 8.f, 1); }},
        {"capsule along x", [](CollisionWorld& w) { return w.CreateCapsule({1.f, 0.f, 0.f}, 1.f, 6.f, 0); }},
        {"capsule along z", [](CollisionWorld& w) { return w.CreateCapsule({}, 1.5f, 5.f, 2); }},
    };
    for (const auto& [name, make] : kinds) {
        for (const std::vector<Pose>& walk : walks) {
            SCOPED_TRACE(std::string(name) + ", walk ending at " + std::to_string(walk.back().position.x));
            CollisionWorld moved;
            const uint32_t id = make(moved);
            for (const Pose& p : walk)
                moved.SetPose(id, p.position, p.rotation, p.scale);
            CollisionWorld fresh;
            const uint32_t freshId = make(fresh);
            fresh.SetPose(freshId, walk.back().position, walk.back().rotation, walk.back().scale);
            const glm::vec3 at = walk.back().position;
            int hits = 0;
            // Straight down over the solid's surroundings, and slanted rays through it from every side.
            for (float dx = -6.f; dx <= 6.f; dx += 0.5f)
                for (float dz = -6.f; dz <= 6.f; dz += 0.5f) {
                    const glm::vec3 from = at + glm::vec3(dx, 20.f, dz);
                    const glm::vec3 slanted =
                        glm::normalize(glm::vec3(-dx, -20.f, -dz) + glm::vec3(0.3f, 0.f, 0.2f));
                    for (const glm::vec3 direction : {kDown, slanted}) {
                        SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dz));
                        hits += ExpectSameAnswer(moved.Raycast(from, direction, 100.f, kAll),
                                                 fresh.Raycast(from, direction, 100.f, kAll));
                    }
                }
            EXPECT_GT(hits, 20);
        }
    }
}

// A solid's move is told to stay in its cell and level from what the grid kept of them, and its rotation is
// made unit on the pose's four parts at once. Wherever a walk of steps, turns and rescales takes it (to a
// hair on either side of a cell's edge, to the level above by turning or growing and back, out of every
// level and back), it must be filed as the grid files one placed afresh there, with the rotation and the
// bounds worked out part by part from the pose.
// A solid moved in `moved` is found by every ray as the one placed afresh in `fresh` (whose record is `f`)
// is: straight down near the sides of its bounds (where they reach out of its cell), and slanted onto it
// from each side, above and below (through its level's bounds).
void ExpectFoundAsPlacedAfresh(const CollisionWorld& moved, const CollisionWorld& fresh, const collision::Collider& f) {
    const glm::vec3 centre(0.5 * (f.boundsMin + f.boundsMax)), half(0.5 * (f.boundsMax - f.boundsMin));
    for (const glm::vec3 side : {glm::vec3(0.9f, 0.f, 0.f), glm::vec3(-0.9f, 0.f, 0.f), glm::vec3(0.f, 0.f, 0.9f),
                                 glm::vec3(0.f, 0.f, -0.9f)}) {
        const glm::vec3 from = centre + side * half + glm::vec3(0.f, 50.f, 0.f);
        ExpectSameAnswer(moved.Raycast(from, kDown, kInf, kAll), fresh.Raycast(from, kDown, kInf, kAll));
    }
    for (const glm::vec3 away : {glm::vec3(30.f, 3.f, 1.f), glm::vec3(-30.f, 2.f, -1.f), glm::vec3(1.f, 4.f, 30.f),
                                 glm::vec3(-2.f, 1.f, -30.f), glm::vec3(3.f, 30.f, 2.f), glm::vec3(-1.f, -30.f, 3.f)}) {
        const glm::vec3 from = centre + away;
        const glm::vec3 direction = glm::normalize(centre - from);
        ExpectSameAnswer(moved.Raycast(from, direction, 60.f, kAll), fresh.Raycast(from, direction, 60.f, kAll));
    }
}

// A level whose members have only been in its cells' middles reaches no further out of them than that; a
// member then creeps, a little at a time, to its cell's side and over (past that reach, within the level's
// bounds), upright and leaning, and each move must leave it found where it is.
TEST_F(CollisionWorldTest, ASolidCreepingOutOfItsCellIsFoundWhereItReaches) {
    using Make = uint32_t (*)(CollisionWorld&);
    const std::pair<const char*, Make> kinds[] = {
        {"box", [](CollisionWorld& w) { return w.CreateBox({}, {1.f, 1.f, 1.5f}); }},
        {"sphere", [](CollisionWorld& w) { return w.CreateSphere({}, 2.f); }},
        {"capsule along y", [](CollisionWorld& w) { return w.CreateCapsule({0.f, 4.f, 0.f}, 2.f, 8.f, 1); }},
    };
    const glm::quat leaning = glm::angleAxis(0.3f, glm::normalize(glm::vec3(1.f, 0.f, 0.5f)));
    for (const auto& [name, make] : kinds) {
        for (const glm::vec3 way : {glm::vec3(1.f, 0.f, 0.f), glm::vec3(-1.f, 0.f, 0.f), glm::vec3(0.f, 0.f, 1.f),
                                    glm::vec3(0.f, 0.f, -1.f)}) {
            SCOPED_TRACE(std::string(name) + ", way " + std::to_string(way.x) + " " + std::to_string(way.z));
            // Made out of the grid (where they are made, at the origin, they would reach out of their cells),
            // and then filed each in the middle of its cell: two small spheres two cells away either way
            // and far below, which keep the level's bounds wide, and the solid in cell (1, 1).
            CollisionWorld moved;
            const uint32_t id = make(moved);
            moved.SetEnabled(id, false);
            const glm::vec3 middle(24.f, 1.f, 24.f);
            std::vector<std::pair<uint32_t, glm::vec3>> placed;
            for (const float side : {-32.f, 32.f}) {
                placed.push_back({moved.CreateSphere({}, 1.f), middle + side * way + glm::vec3(0.f, -100.f, 0.f)});
                moved.SetEnabled(placed.back().first, false);
            }
            placed.push_back({id, middle});
            for (const auto& [placedId, at] : placed) {
                moved.SetPose(placedId, at, kIdentity, kOne);
                moved.SetEnabled(placedId, true);
            }
            glm::vec3 p = middle;
            for (int step = 0; step < 60; ++step) {
                p += 0.25f * way;
                const glm::quat rotation = step % 20 < 10 ? TurnY(3.f * static_cast<float>(step)) : leaning;
                moved.SetPose(id, p, rotation, kOne);
                CollisionWorld fresh;
                const uint32_t freshId = make(fresh);
                fresh.SetPose(freshId, p, rotation, kOne);
                SCOPED_TRACE("step " + std::to_string(step));
                ExpectFoundAsPlacedAfresh(moved, fresh, *fresh.RecordOf(freshId));
            }
        }
    }
}

// A move's room is kept in floats, rounded inward from the doubles it is worked out in. Far out, where a
// float steps by a quarter unit, that rounding is as coarse as the room: a bound put at one end of it, and
// then one float step of the position past that end, must be filed and found as one placed afresh there,
// at every end of the room (each of boundsMin and boundsMax, low and high, in x and in z).
TEST_F(CollisionWorldTest, ASolidMovedToTheEdgeOfItsRoomFarOutIsFoundWhereItIs) {
    using Make = uint32_t (*)(CollisionWorld&);
    const std::pair<const char*, Make> kinds[] = {
        {"box", [](CollisionWorld& w) { return w.CreateBox({}, {1.f, 1.f, 1.5f}); }},
        {"sphere", [](CollisionWorld& w) { return w.CreateSphere({}, 2.3f); }},
        {"capsule along y", [](CollisionWorld& w) { return w.CreateCapsule({0.f, 4.f, 0.f}, 1.7f, 8.f, 1); }},
        // Off their nodes by less than a float step, so that a cell's side lies between two of their
        // centres' places.
        {"box off its node", [](CollisionWorld& w) { return w.CreateBox({0.1f, 0.f, 0.3f}, {1.f, 1.f, 1.5f}); }},
        {"sphere off its node", [](CollisionWorld& w) { return w.CreateSphere({0.15f, 0.f, -0.05f}, 2.3f); }},
        {"capsule off its node",
         [](CollisionWorld& w) { return w.CreateCapsule({0.2f, 4.f, 0.07f}, 1.7f, 8.f, 1); }},
    };
    // A cell's middle on either side of the origin (the cells there are 16 wide, and a float steps by 0.25).
    const glm::vec3 middle(3e6f + 24.f, 1.f, -3e6f - 24.f);
    const glm::vec3 nudge(0.75f, 0.f, -0.5f);
    struct End {
        const char* name;
        int axis;
        bool isMax, isHigh;
    };
    const End ends[] = {{"min x low", 0, false, false}, {"min x high", 0, false, true}, {"max x low", 0, true, false},
                        {"max x high", 0, true, true},  {"min z low", 2, false, false}, {"min z high", 2, false, true},
                        {"max z low", 2, true, false},  {"max z high", 2, true, true}};
    int roomsTaken = 0;
    for (const auto& [name, make] : kinds) {
        for (const glm::quat rotation : {kIdentity, TurnY(30.f)}) {
            for (const End& end : ends) {
                SCOPED_TRACE(std::string(name) + ", " + end.name + (rotation == kIdentity ? "" : ", turned"));
                // Spheres two cells away each way and far below keep the level's bounds wide; the solid is
                // filed in the middle of its cell and then moved a little, which takes its room.
                CollisionWorld moved;
                for (const glm::vec3 side : {glm::vec3(32.f, -100.f, 0.f), glm::vec3(-32.f, -100.f, 0.f),
                                             glm::vec3(0.f, -100.f, 32.f), glm::vec3(0.f, -100.f, -32.f)})
                    moved.SetPose(moved.CreateSphere({}, 1.f), middle + side, kIdentity, kOne);
                const uint32_t id = make(moved);
                const collision::Collider& c = *moved.RecordOf(id);
                moved.SetPose(id, middle, rotation, kOne);
                glm::vec3 p = middle + nudge;
                moved.SetPose(id, p, rotation, kOne);
                const float* room = end.isHigh ? c.roomHi : c.roomLo;
                const float edge = room[end.axis == 0 ? (end.isMax ? 2 : 0) : (end.isMax ? 5 : 4)];
                if (!std::isfinite(edge)) continue;
                ++roomsTaken;
                // The position that puts the bound at the end, within it, and then the next one past it.
                const double from = end.isMax ? c.boundsMax[end.axis] : c.boundsMin[end.axis];
                const double offset = from - static_cast<double>(c.shapeOrigin[end.axis]);
                const float outward = end.isHigh ? std::numeric_limits<float>::infinity()
                                                 : -std::numeric_limits<float>::infinity();
                float at = static_cast<float>(static_cast<double>(edge) - offset);
                auto isWithin = [&](float v) {
                    const double bound = static_cast<double>(v) + offset;
                    return end.isHigh ? bound <= static_cast<double>(edge) : bound >= static_cast<double>(edge);
                };
                while (!isWithin(at))
                    at = std::nextafter(at, -outward);
                while (isWithin(std::nextafter(at, outward)))
                    at = std::nextafter(at, outward);
                for (const float to : {at, std::nextafter(at, outward)}) {
                    p[end.axis] = to;
                    moved.SetPose(id, p, rotation, kOne);
                    CollisionWorld fresh;
                    const uint32_t freshId = make(fresh);
                    fresh.SetPose(freshId, p, rotation, kOne);
                    const collision::Collider& f = *fresh.RecordOf(freshId);
                    ASSERT_EQ(c.gridLevel, f.gridLevel);
                    ASSERT_EQ(c.cellX, f.cellX);
                    ASSERT_EQ(c.cellZ, f.cellZ);
                    ExpectFoundAsPlacedAfresh(moved, fresh, f);
                    // Down onto it, straight and leaning outward, from every float across its side there: a
                    // bound out of its cell by less than a float step is met only by such rays.
                    const double bound = end.isMax ? f.boundsMax[end.axis] : f.boundsMin[end.axis];
                    const float ahead = end.isMax ? std::numeric_limits<float>::infinity()
                                                  : -std::numeric_limits<float>::infinity();
                    glm::vec3 origin(0.5 * (f.boundsMin + f.boundsMax));
                    origin.y = static_cast<float>(f.boundsMax.y) + 5.f;
                    origin[end.axis] = static_cast<float>(bound);
                    for (int back = 0; back < 6; ++back)
                        origin[end.axis] = std::nextafter(origin[end.axis], -ahead);
                    glm::vec3 leaning(0.f, -1.f, 0.f);
                    leaning[end.axis] = end.isMax ? 0.002f : -0.002f;
                    leaning = glm::normalize(leaning);
                    for (int step = 0; step < 8; ++step) {
                        for (const glm::vec3 direction : {kDown, leaning})
                            ExpectSameAnswer(moved.Raycast(origin, direction, 20.f, kAll),
                                             fresh.Raycast(origin, direction, 20.f, kAll));
                        origin[end.axis] = std::nextafter(origin[end.axis], ahead);
                    }
                }
            }
        }
    }
    // Most moves took a room to probe.
    EXPECT_GE(roomsTaken, 48);
}

TEST_F(CollisionWorldTest, MovedSolidIsFiledAndBoundedAsOnePlacedAfresh) {
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const glm::quat tilted = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.f, 2.f, -0.5f)));
    std::vector<Pose> walk;
    // Along x and then z up to, onto and through the edges of the finest cells at 0 and 16 from either
    // side (a sphere's bounds about its node there have their centre on the edge to the bit).
    const float offs[] = {-1e-3f, -2e-6f, -0.f, 0.f, 2e-6f, 1e-3f, 0.3f, 1e-3f, 2e-6f, 0.f, -2e-6f, -1e-3f};
    for (const float edge : {16.f, 0.f})
        for (const int along : {0, 2})
            for (const float off : offs) {
                glm::vec3 p(0.37f, 2.f, -5.f);
                p[along] = edge + off;
                walk.push_back({p, TurnY(20.f + off), kOne});
            }
    // Turned until wider than a finest cell and back, grown past it and back, far away and back.
    for (const float degrees : {0.f, 15.f, 30.f, 45.f, 60.f, 90.f, 135.f, 180.f, 0.f})
        walk.push_back({{3.f, 1.f, 3.f}, TurnY(degrees), kOne});
    walk.push_back({{3.f, 1.f, 3.f}, tilted, kOne});
    // Moved on with the rotation it was last given held to the bit (leaning, upright, of a length other than
    // 1), across a cell's edge, to where no pose can be and back.
    for (const glm::quat held : {tilted, TurnY(10.f), tilted * 3.f})
        for (const glm::vec3 p : {glm::vec3(3.5f, 1.f, 3.f), glm::vec3(16.f - 2e-6f, 1.f, 3.f), glm::vec3(16.f, 1.f, 3.f),
                                  glm::vec3(kNaN, 1.f, 3.f), glm::vec3(5.f, 1.f, 3.f),
                                  glm::vec3(5.f, std::numeric_limits<float>::infinity(), 3.f),
                                  glm::vec3(5.f, 2.f, 3.f)})
            walk.push_back({p, held, kOne});
    for (const float grown : {1.f, 1.01f, 1.05f, 1.5f, 1.05f, 1.f})
        walk.push_back({{4.f, 1.f, 4.f}, TurnY(10.f), glm::vec3(grown)});
    // Crept a little at a time towards its cell's sides, up and down (past where the level's bounds and
    // reach have been so far, within the cell), turned on the spot and leant there, and back.
    {
        glm::vec3 p(6.f, 1.f, 7.f);
        const glm::vec3 steps[] = {{0.7f, 0.f, 0.f}, {0.f, 0.7f, 0.f}, {0.f, 0.f, 0.7f}, {-0.7f, 0.f, 0.f},
                                   {0.f, -0.7f, 0.f}, {0.f, 0.f, -0.7f}};
        for (const glm::vec3& step : steps) {
            for (int i = 0; i < 10; ++i) {
                p += step;
                walk.push_back({p, TurnY(10.f), kOne});
            }
            for (const glm::quat turn : {TurnY(10.f), TurnY(40.f), tilted, TurnY(10.f)})
                walk.push_back({p, turn, kOne});
            for (int i = 0; i < 10; ++i) {
                p += step;
                walk.push_back({p, tilted, kOne});
            }
            for (int i = 0; i < 20; ++i) {
                p -= step;
                walk.push_back({p, TurnY(10.f), kOne});
            }
        }
    }
    walk.push_back({{2e10f, 0.f, 5.f}, kIdentity, kOne});
    walk.push_back({{4.f, 1.f, 4.f}, kIdentity, kOne});
    // Rotations of no length at all, of a length other than 1 and at random, each way of its parts' signs.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> part(-3.f, 3.f);
    for (int i = 0; i < 400; ++i) {
        const glm::quat q(part(random), part(random), part(random), part(random));
        walk.push_back({{part(random), 1.f, part(random)}, i % 4 == 0 ? -q : q, kOne});
    }
    walk.push_back({{4.f, 1.f, 4.f}, TurnY(30.f) * 3.f, kOne});

    using Make = uint32_t (*)(CollisionWorld&);
    const std::pair<const char*, Make> kinds[] = {
        // 15.8 wide unturned: wider than a finest cell when turned by more than a little.
        {"box", [](CollisionWorld& w) { return w.CreateBox({}, {7.9f, 1.f, 7.9f}); }},
        {"box off its centre", [](CollisionWorld& w) { return w.CreateBox({0.5f, 1.f, -2.f}, {1.f, 1.f, 3.f}); }},
        {"sphere", [](CollisionWorld& w) { return w.CreateSphere({}, 7.9f); }},
        {"sphere above its node", [](CollisionWorld& w) { return w.CreateSphere({0.f, 1.5f, 0.f}, 2.f); }},
        {"capsule along y", [](CollisionWorld& w) { return w.CreateCapsule({0.f, 4.f, 0.f}, 2.f, 8.f, 1); }},
        {"capsule along x", [](CollisionWorld& w) { return w.CreateCapsule({1.f, 0.f, 0.f}, 1.f, 15.f, 0); }},
    };
    auto bits = [](const glm::dvec3& v) {
        std::array<uint64_t, 3> b;
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    std::set<int> levels;
    for (const auto& [name, make] : kinds) {
        CollisionWorld moved;
        const uint32_t id = make(moved);
        const collision::Collider& c = *moved.RecordOf(id);
        for (size_t step = 0; step < walk.size(); ++step) {
            const Pose& p = walk[step];
            SCOPED_TRACE(std::string(name) + ", step " + std::to_string(step));
            moved.SetPose(id, p.position, p.rotation, p.scale);
            // Made where it now stands, out of the grid, and filed there as it comes back.
            CollisionWorld fresh;
            const uint32_t freshId = make(fresh);
            fresh.SetEnabled(freshId, false);
            fresh.SetPose(freshId, p.position, p.rotation, p.scale);
            fresh.SetEnabled(freshId, true);
            const collision::Collider& f = *fresh.RecordOf(freshId);
            // A pose that cannot be used is refused (the moved one keeps its last good place).
            ASSERT_EQ(c.isPoseUsable, f.isPoseUsable);
            if (!c.isPoseUsable) continue;
            ASSERT_EQ(c.gridLevel, f.gridLevel);
            if (c.gridLevel != collision::kOversizeLevel) {
                ASSERT_EQ(c.cellX, f.cellX);
                ASSERT_EQ(c.cellZ, f.cellZ);
            }
            levels.insert(c.gridLevel);
            // The pose's rotation made unit as glm makes it, and the bounds by the turned sums.
            const glm::quat unit = c.poseRotation * (1.f / glm::length(c.poseRotation));
            ASSERT_EQ(std::memcmp(&unit, &c.rotation, sizeof unit), 0);
            ASSERT_EQ(c.isUnrotated, unit == kIdentity);
            const glm::dvec3 origin(c.position + collision::Turned(unit, c.shapeOffset));
            const glm::dvec3 extent =
                (c.kind == collision::ShapeKind::Sphere
                     ? glm::dvec3(c.solidRadius)
                     : c.kind == collision::ShapeKind::Capsule
                           ? collision::TurnedCapsuleExtent(unit, c.axis, c.solidRadius, c.solidHalfStraight)
                           : collision::TurnedBoxExtent(unit, glm::dvec3(c.solidHalfExtents))) +
                double{collision::kBoundsPad};
            ASSERT_EQ(bits(c.boundsMin), bits(origin - extent));
            ASSERT_EQ(bits(c.boundsMax), bits(origin + extent));
            ExpectFoundAsPlacedAfresh(moved, fresh, f);
        }
    }
    // The walks went through more than one level and out of them all.
    EXPECT_GE(levels.size(), 3u);
}

TEST_F(CollisionWorldTest, SetTriangleMeshReplacesTheTriangles) {
    int token = 0;
    const Quad low = FlatQuad(5.f, 0.f), high = FlatQuad(2.f, 3.f);
    const uint32_t id = world.CreateTriangleMesh(low.vertices, low.indices);
    world.SetPose(id, {100.f, 0.f, 0.f}, kIdentity, {1.f, 2.f, 1.f});
    world.SetLayer(id, 5);
    world.SetUser(id, &token);
    world.SetTriangleMesh(id, high.vertices, high.indices);

    // Pose, scale, layer and user carry over to the new triangles.
    RayHit hit = Down(100.f, 0.f, 100.f, 1u << 5);
    EXPECT_EQ(hit.collider, id);
    EXPECT_EQ(hit.user, &token);
    EXPECT_NEAR(hit.point.y, 6.f, 1e-5f);
    EXPECT_FALSE(Down(104.f, 0.f)) << "the old, wider triangles are gone";

    world.SetTriangleMesh(id, {}, {});
    EXPECT_FALSE(Down(100.f, 0.f));
    world.SetTriangleMesh(id, low.vertices, low.indices);
    EXPECT_TRUE(Down(104.f, 0.f));
    EXPECT_TRUE(Log::Captured().empty());

    const uint32_t box = world.CreateBox({}, kOne);
    world.SetTriangleMesh(box, high.vertices, high.indices);
    EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: SetTriangleMesh")));
    EXPECT_NEAR(Down(0.f, 0.f).point.y, 1.f, 1e-5f);
}

TEST_F(CollisionWorldTest, BadMeshDataIsDroppedWithALine) {
    const std::vector<glm::vec3> vertices = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {kNaN, 0, 0}};
    // One good triangle, one out of range, one on a NaN vertex, and a stray index.
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 1, 9, 0, 1, 3, 2};
    const uint32_t id = world.CreateTriangleMesh(vertices, indices);
    EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: triangle mesh has 10 indices"),
                                             StartsWith("engine: triangle mesh: dropped 2 triangles")));
    EXPECT_EQ(Down(0.5f, 0.5f).collider, id);

    Log::ClearCaptured();
    const uint32_t empty = world.CreateTriangleMesh({}, {});
    const uint32_t allBad = world.CreateTriangleMesh(vertices, std::vector<uint32_t>{3, 3, 3});
    EXPECT_NE(empty, 0u);
    EXPECT_NE(allBad, 0u);
    EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: triangle mesh: dropped 1 triangles")));
    world.Destroy(id);
    ExpectMiss(Down(0.f, 0.f));
}

TEST_F(CollisionWorldTest, ShapeDataIsCopied) {
    uint32_t mesh = 0, field = 0;
    {
        Quad quad = FlatQuad(5.f, 1.f);
        mesh = world.CreateTriangleMesh(quad.vertices, quad.indices);
        std::vector<float> heights(9, 2.f);
        field = world.CreateHeightField(3, 3, heights, 1.f, 1.f);
        world.SetPose(field, {50.f, 0.f, 0.f}, kIdentity, kOne);
        quad.vertices.assign(4, glm::vec3(100.f));
        heights.assign(9, 100.f);
    }
    EXPECT_NEAR(Down(0.f, 0.f).point.y, 1.f, 1e-5f);
    EXPECT_EQ(Down(0.f, 0.f).collider, mesh);
    EXPECT_NEAR(Down(51.f, 1.f).point.y, 2.f, 1e-5f);
    EXPECT_EQ(Down(51.f, 1.f).collider, field);
}

// ----------------------------------------------------------------------------------- height field

class HeightFieldTest : public CollisionWorldTest {
protected:
    static constexpr int kCount = 65;
    static constexpr float kSpacing = 8.f;
    const glm::vec3 kCorner{-256.f, 5.f, 100.f};

    void SetUp() override {
        CollisionWorldTest::SetUp();
        heights.resize(kCount * kCount);
        for (int z = 0; z < kCount; ++z)
            for (int x = 0; x < kCount; ++x)
                heights[x + z * kCount] = Terrain(kCorner.x + kSpacing * x, kCorner.z + kSpacing * z);
        id = world.CreateHeightField(kCount, kCount, heights, kSpacing, kSpacing);
        world.SetLayer(id, Layers::NameToLayer("Ground"));
        world.SetPose(id, kCorner, kIdentity, kOne);
    }

    float Sample(int x, int z) const { return kCorner.y + heights[x + z * kCount]; }
    glm::vec3 SamplePoint(int x, int z) const { return kCorner + glm::vec3(kSpacing * x, 0.f, kSpacing * z); }

    std::vector<float> heights;
    uint32_t id = 0;
};

TEST_F(HeightFieldTest, HitMatchesTheDataAtSamplesAndCellCentres) {
    for (int z = 0; z < kCount - 1; z += 3) {
        for (int x = 0; x < kCount - 1; x += 5) {
            SCOPED_TRACE("sample " + std::to_string(x) + ", " + std::to_string(z));
            const glm::vec3 p = SamplePoint(x, z);
            const RayHit atSample = Down(p.x, p.z, 1000.f, Layers::Mask("Ground"));
            ASSERT_EQ(atSample.collider, id);
            EXPECT_NEAR(atSample.point.y, Sample(x, z), 0.02f);
            ExpectProperNormal(atSample, kDown);

            const float mean =
                0.25f * (Sample(x, z) + Sample(x + 1, z) + Sample(x, z + 1) + Sample(x + 1, z + 1));
            const RayHit atCentre = Down(p.x + 0.5f * kSpacing, p.z + 0.5f * kSpacing, 1000.f);
            ASSERT_EQ(atCentre.collider, id);
            EXPECT_NEAR(atCentre.point.y, mean, 0.02f);
        }
    }
    // Just outside the field there is nothing.
    EXPECT_FALSE(Down(kCorner.x - 0.5f, kCorner.z + 10.f));
    EXPECT_FALSE(Down(kCorner.x + 10.f, kCorner.z + 64.5f * kSpacing));
}

// Vertical rays read the field directly; they must land where Bullet's triangles are, and slanted rays
// (which Bullet answers) must land on the same surface.
TEST_F(HeightFieldTest, DirectAndBulletAnswersAgree) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(0.f, 64.f * kSpacing - 0.01f);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    for (int ray = 0; ray < 400; ++ray) {
        SCOPED_TRACE(ray);
        const glm::vec3 p = kCorner + glm::vec3(across(rng), 0.f, across(rng));
        world.isBulletNarrowphaseOnly = true;
        const RayHit bullet = Down(p.x, p.z, 500.f);
        world.isBulletNarrowphaseOnly = false;
        const RayHit direct = Down(p.x, p.z, 500.f);
        ASSERT_EQ(direct.collider, id);
        ASSERT_EQ(bullet.collider, id);
        EXPECT_NEAR(direct.point.y, bullet.point.y, 1e-4f);
        EXPECT_GT(glm::dot(direct.normal, bullet.normal), 0.99999f);
        ExpectProperNormal(direct, kDown);

        const glm::vec3 slant = glm::normalize(glm::vec3(unit(rng), -1.f, unit(rng)));
        const RayHit slanted = world.Raycast(direct.point - 40.f * slant, slant, 100.f, kAll);
        ASSERT_EQ(slanted.collider, id);
        EXPECT_NEAR(slanted.point.y, Down(slanted.point.x, slanted.point.z, 500.f).point.y, 1e-3f);
    }
}

// Slanted rays walk the field's cells; wherever they go, they must find what testing every triangle of
// the field finds, turned and scaled fields and the far edges included, and agree with Bullet's own test
// away from those edges.
TEST_F(HeightFieldTest, SlantedRaysFindWhatEveryTriangleFinds) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.f, 1.f), zeroOne(0.f, 1.f);
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const Pose poses[] = {
        {kCorner, kIdentity, kOne},
        {{30.f, -4.f, 70.f}, TurnY(30.f), {1.5f, 2.f, 0.5f}},
        {{-90.f, 12.f, 0.f}, glm::angleAxis(0.2f, glm::normalize(glm::vec3(1.f, 0.f, 1.f))), kOne}};
    int hits = 0, bulletChecks = 0;
    for (const Pose& pose : poses) {
        world.SetPose(id, pose.position, pose.rotation, pose.scale);
        const glm::dquat rotation(pose.rotation), toLocal = glm::conjugate(rotation);
        const glm::dvec3 s(pose.scale);
        auto corner = [&](int x, int z) {
            return glm::dvec3(x * kSpacing * s.x, s.y * heights[x + z * kCount], z * kSpacing * s.z);
        };
        const glm::vec3 middle =
            pose.position + pose.rotation * (glm::vec3(32.f * kSpacing, 0.f, 32.f * kSpacing) * pose.scale);
        for (int ray = 0; ray < 150; ++ray) {
            SCOPED_TRACE("ray " + std::to_string(ray));
            // From above, below and beside the field, steep and grazing; every third one aimed at a point
            // of the surface just inside one of its edges, far edges included.
            glm::vec3 origin = middle + glm::vec3(unit(rng) * 400.f, unit(rng) * 40.f, unit(rng) * 400.f);
            glm::vec3 target = middle + glm::vec3(unit(rng) * 300.f, 30.f * unit(rng), unit(rng) * 300.f);
            if (ray % 3 == 1) {
                const float along = 64.f * zeroOne(rng), inside = 1e-3f;
                const float edges[4][2] = {
                    {inside, along}, {64.f - inside, along}, {along, inside}, {along, 64.f - inside}};
                const float* edge = edges[(ray / 3) % 4];
                const int x = std::min(static_cast<int>(edge[0]), 63),
                          z = std::min(static_cast<int>(edge[1]), 63);
                const float fx = edge[0] - x, fz = edge[1] - z;
                // On the cell's first triangle when fx + fz <= 1, else on its second.
                const float h = fx + fz <= 1.f ? Sample(x, z) + (Sample(x + 1, z) - Sample(x, z)) * fx +
                                                     (Sample(x, z + 1) - Sample(x, z)) * fz
                                               : Sample(x + 1, z + 1) +
                                                     (Sample(x, z + 1) - Sample(x + 1, z + 1)) * (1.f - fx) +
                                                     (Sample(x + 1, z) - Sample(x + 1, z + 1)) * (1.f - fz);
                const glm::vec3 local(edge[0] * kSpacing, h - kCorner.y, edge[1] * kSpacing);
                target = pose.position + pose.rotation * (local * pose.scale);
                origin = target + glm::vec3(unit(rng) * 60.f, 40.f + 20.f * zeroOne(rng), unit(rng) * 60.f);
            }
            const glm::vec3 direction = glm::normalize(target - origin);
            const float length = ray % 3 == 0 ? kInf : 900.f * zeroOne(rng);

            // Every triangle, in the field's frame.
            const glm::dvec3 a = toLocal * (glm::dvec3(origin) - glm::dvec3(pose.position));
            const glm::dvec3 b = toLocal * glm::dvec3(direction);
            double best = length;
            bool isExpected = false;
            glm::dvec3 expectedNormal(0.0);
            for (int z = 0; z + 1 < kCount; ++z) {
                for (int x = 0; x + 1 < kCount; ++x) {
                    const glm::dvec3 tris[2][3] = {
                        {corner(x, z), corner(x + 1, z), corner(x, z + 1)},
                        {corner(x + 1, z), corner(x + 1, z + 1), corner(x, z + 1)}};
                    for (const auto& tri : tris) {
                        const glm::dvec3 e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
                        const glm::dvec3 n = glm::cross(e1, e2);
                        const double along = glm::dot(n, b);
                        if (along == 0.0) continue;
                        const double t = glm::dot(n, tri[0] - a) / along;
                        if (!(t >= 0.0 && t <= best)) continue;
                        const glm::dvec3 p = a + b * t - tri[0];
                        const double d11 = glm::dot(e1, e1), d12 = glm::dot(e1, e2), d22 = glm::dot(e2, e2);
                        const double p1 = glm::dot(p, e1), p2 = glm::dot(p, e2), det = d11 * d22 - d12 * d12;
                        const double u = (d22 * p1 - d12 * p2) / det, v = (d11 * p2 - d12 * p1) / det;
                        if (u < 0.0 || v < 0.0 || u + v > 1.0) continue;
                        best = t;
                        isExpected = true;
                        expectedNormal = glm::normalize(rotation * n);
                    }
                }
            }
            if (glm::dot(expectedNormal, glm::dvec3(direction)) > 0.0) expectedNormal = -expectedNormal;

            world.isBulletNarrowphaseOnly = false;
            const RayHit hit = world.Raycast(origin, direction, length, kAll);
            ASSERT_EQ(hit.collider, isExpected ? id : 0u);
            EXPECT_EQ(world.RayAny(origin, direction, length, kAll), isExpected);
            if (!isExpected) continue;
            ++hits;
            EXPECT_NEAR(hit.distance, best, 1e-5 * best + 1e-4);
            EXPECT_GT(glm::dot(glm::dvec3(hit.normal), expectedNormal), 0.99999);
            ExpectProperNormal(hit, direction);

            // Bullet loses the last row and column of cells; elsewhere it must agree.
            const glm::dvec3 local = a + b * best;
            if (local.x > 62.f * kSpacing * s.x || local.z > 62.f * kSpacing * s.z) continue;
            world.isBulletNarrowphaseOnly = true;
            const RayHit bullet = world.Raycast(origin, direction, length, kAll);
            world.isBulletNarrowphaseOnly = false;
            ASSERT_EQ(bullet.collider, id);
            EXPECT_NEAR(bullet.distance, hit.distance, 2e-3f * std::max(1.f, hit.distance / 100.f));
            ++bulletChecks;
        }
    }
    EXPECT_GT(hits, 100) << bulletChecks;
    EXPECT_GT(bulletChecks, 60) << hits;
}

TEST_F(HeightFieldTest, StraightRayOnUnturnedFieldAnswersAsTheTurnedPath) {
    // The same field in a second world, turned a whole turn: the quaternion -1 turns nothing, and exactly,
    // but the field counts as turned, so its rays go the long way round. Both must answer bit for bit.
    CollisionWorld turned;
    const uint32_t twin = turned.CreateHeightField(kCount, kCount, heights, kSpacing, kSpacing);
    turned.SetPose(twin, kCorner, glm::quat(-1.f, 0.f, 0.f, 0.f), kOne);
    const glm::vec3 kUp(0.f, 1.f, 0.f);
    const float kBelow = kCorner.y - 50.f, kAbove = kCorner.y + 100.f;
    const float kEnd = kSpacing * (kCount - 1);
    struct Case {
        const char* name;
        float x, z, y;
        glm::vec3 direction;
        float length;
    };
    const Case cases[] = {
        {"down inside a cell", 13.3f, 101.7f, kAbove, kDown, kInf},
        {"up from below", 13.3f, 101.7f, kBelow, kUp, kInf},
        {"down from under the ground", 13.3f, 101.7f, kBelow, kDown, kInf},
        {"up from above", 13.3f, 101.7f, kAbove, kUp, kInf},
        {"on a sample", 8.f * 7, 8.f * 9, kAbove, kDown, kInf},
        {"on a cell edge in x", 8.f * 20, 8.f * 9 + 3.f, kAbove, kDown, kInf},
        {"on a cell edge in z", 8.f * 20 + 3.f, 8.f * 9, kAbove, kDown, kInf},
        {"on the diagonal", 8.f * 20 + 5.f, 8.f * 9 + 3.f, kAbove, kDown, kInf},
        {"on the near corner", 0.f, 0.f, kAbove, kDown, kInf},
        {"on the far corner", kEnd, kEnd, kAbove, kDown, kInf},
        {"on the far edge", kEnd, 100.f, kAbove, kDown, kInf},
        {"just off the near edge", -1e-3f, 100.f, kAbove, kDown, kInf},
        {"just off the far edge", kEnd + 1e-3f, 100.f, kAbove, kDown, kInf},
        {"far off the field", -40.f, 100.f, kAbove, kDown, kInf},
        {"too short to reach", 13.3f, 101.7f, kAbove, kDown, 20.f},
        {"long direction", 13.3f, 101.7f, kAbove, glm::vec3(0.f, -3.f, 0.f), 1000.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 origin = kCorner + glm::vec3(c.x, 0.f, c.z);
        for (InsideStart inside : {InsideStart::PassOut, InsideStart::Hit}) {
            const RayHit straight = world.Raycast({origin.x, c.y, origin.z}, c.direction, c.length, kAll, inside);
            const RayHit general = turned.Raycast({origin.x, c.y, origin.z}, c.direction, c.length, kAll, inside);
            ASSERT_EQ(bool(straight), bool(general));
            if (!straight) continue;
            EXPECT_EQ(straight.distance, general.distance);
            EXPECT_EQ(straight.point, general.point);
            EXPECT_EQ(straight.normal, general.normal);
            EXPECT_EQ(world.RayAny({origin.x, c.y, origin.z}, c.direction, c.length, kAll, inside),
                      turned.RayAny({origin.x, c.y, origin.z}, c.direction, c.length, kAll, inside));
        }
    }
    // The table reaches both sides of the question.
    EXPECT_TRUE(world.Raycast(kCorner + glm::vec3(13.3f, 100.f, 101.7f), kDown, kInf, kAll));
    EXPECT_FALSE(world.Raycast(kCorner + glm::vec3(-40.f, 100.f, 100.f), kDown, kInf, kAll));
}

// A field rescaled after it was made is hit where its samples are at the new scale, up to its edges and
// not past them, with its normals at the new slopes; with its ground's lists and without them.
TEST_F(HeightFieldTest, RescaledFieldIsHitWhereItsScaledSamplesAre) {
    const glm::vec3 scale(0.5f, 2.f, 0.25f);
    world.SetPose(id, kCorner, kIdentity, scale);
    const float cellX = kSpacing * scale.x, cellZ = kSpacing * scale.z;
    const float kFrom = 1000.f;
    auto down = [&](float x, float z) { return world.Raycast({x, kFrom, z}, kDown, kInf, kAll); };
    // Where the samples stand, x and z along the cells: exact in float, and so is each height twice over.
    auto expectSample = [&](int x, int z) {
        const RayHit hit = down(kCorner.x + cellX * x, kCorner.z + cellZ * z);
        ASSERT_EQ(hit.collider, id) << "sample " << x << ", " << z;
        EXPECT_EQ(hit.point.y, kCorner.y + scale.y * heights[x + z * kCount]) << "sample " << x << ", " << z;
        EXPECT_EQ(hit.distance, kFrom - hit.point.y);
    };
    for (bool isListed : {true, false}) {
        SCOPED_TRACE(isListed ? "with lists" : "without lists");
        world.isColumnListUsed = isListed;
        down(kCorner.x + 1.f, kCorner.z + 1.f);
        down(kCorner.x + 1.f, kCorner.z + 1.f);
        if (isListed) {
            EXPECT_TRUE(world.HasColumnList(kAll));
        }
        for (int z = 0; z < kCount; z += 7)
            for (int x = 0; x < kCount; x += 9)
                expectSample(x, z);
        expectSample(kCount - 1, kCount - 1);
        // Inside a lower and an upper triangle: the plane through its three corners, at the scaled slopes.
        for (const bool isUpper : {false, true}) {
            const int i = 20, j = 30;
            const float fu = isUpper ? 0.75f : 0.25f, fv = 0.5f;
            const RayHit hit = down(kCorner.x + cellX * (i + fu), kCorner.z + cellZ * (j + fv));
            ASSERT_EQ(hit.collider, id);
            auto h = [&](int x, int z) { return static_cast<double>(scale.y) * heights[x + z * kCount]; };
            const double slopeX = isUpper ? h(i + 1, j + 1) - h(i, j + 1) : h(i + 1, j) - h(i, j);
            const double slopeZ = isUpper ? h(i + 1, j + 1) - h(i + 1, j) : h(i, j + 1) - h(i, j);
            const glm::dvec3 normal = glm::normalize(glm::dvec3(-slopeX / cellX, 1.0, -slopeZ / cellZ));
            EXPECT_NEAR(hit.normal.x, normal.x, 1e-6);
            EXPECT_NEAR(hit.normal.y, normal.y, 1e-6);
            EXPECT_NEAR(hit.normal.z, normal.z, 1e-6);
            const double y = isUpper ? h(i + 1, j + 1) - (1.0 - fu) * slopeX - (1.0 - fv) * slopeZ
                                     : h(i, j) + fu * slopeX + fv * slopeZ;
            EXPECT_NEAR(hit.point.y, kCorner.y + y, 1e-4);
            // Straight up from below, the same point, the normal turned round.
            const RayHit up = world.Raycast({hit.point.x, -kFrom, hit.point.z}, {0.f, 1.f, 0.f}, kInf, kAll);
            ASSERT_EQ(up.collider, id);
            EXPECT_EQ(up.point.y, hit.point.y);
            EXPECT_EQ(up.normal, -hit.normal);
        }
        // The edges hold to a ten-millionth of a cell and no further (the far one is at x = 0, where
        // floats are fine enough to tell).
        const float farX = kCorner.x + cellX * (kCount - 1);
        ASSERT_EQ(farX, 0.f);
        EXPECT_TRUE(down(farX, kCorner.z + 10.f));
        EXPECT_TRUE(down(cellX * 0.5e-7f, kCorner.z + 10.f));
        EXPECT_FALSE(down(cellX * 2e-7f, kCorner.z + 10.f));
        EXPECT_TRUE(down(kCorner.x, kCorner.z + 10.f));
        EXPECT_FALSE(down(std::nextafter(kCorner.x, -kInf), kCorner.z + 10.f));
    }
}

TEST_F(HeightFieldTest, RayOnTheSeamOfTwoTilesHitsGround) {
    // The next tile along x shares this one's last column of samples.
    std::vector<float> next(kCount * kCount);
    for (int z = 0; z < kCount; ++z)
        for (int x = 0; x < kCount; ++x)
            next[x + z * kCount] = Terrain(kCorner.x + kSpacing * (x + 64), kCorner.z + kSpacing * z);
    const uint32_t neighbour = world.CreateHeightField(kCount, kCount, next, kSpacing, kSpacing);
    world.SetPose(neighbour, SamplePoint(64, 0), kIdentity, kOne);
    for (int z : {0, 10, 31, 64}) {
        SCOPED_TRACE(z);
        for (float dz : {0.f, 3.f}) {
            const glm::vec3 p = SamplePoint(64, z) + glm::vec3(0.f, 0.f, z == 64 ? -dz : dz);
            const RayHit hit = Down(p.x, p.z, 100000.f);
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit.point.y, kCorner.y + Terrain(p.x, p.z), 0.02f);
        }
    }
}

TEST_F(HeightFieldTest, UnlimitedRayFromFarAboveKeepsItsPrecision) {
    world.CreateBox({0.f, 0.f, 0.f}, kOne); // elsewhere, to widen the bounds a little
    for (auto [x, z] : {std::pair{0, 0}, {17, 40}, {64, 64}, {33, 2}}) {
        SCOPED_TRACE("sample " + std::to_string(x) + ", " + std::to_string(z));
        const glm::vec3 p = SamplePoint(x, z);
        for (float length : {kInf, std::numeric_limits<float>::max(), 1e9f, 100100.f}) {
            const RayHit hit = Down(p.x, p.z, 100000.f, Layers::Mask("Ground"));
            const RayHit limited = world.Raycast({p.x, 100000.f, p.z}, kDown, length, Layers::Mask("Ground"));
            ASSERT_EQ(limited.collider, id);
            EXPECT_NEAR(limited.point.y, Sample(x, z), 1e-4f);
            EXPECT_EQ(limited.point.x, p.x);
            EXPECT_EQ(limited.point.z, p.z);
            // Near 1e5 a float is only good to 0.008, so the distance is as good as a float can be.
            EXPECT_NEAR(limited.distance, 100000.0 - Sample(x, z), 0.008);
            EXPECT_EQ(limited.point, hit.point);
        }
        // The length still counts when the ray is clipped.
        EXPECT_FALSE(world.Raycast({p.x, 100000.f, p.z}, kDown, 99000.f, kAll));
        EXPECT_FALSE(world.RayAny({p.x, 100000.f, p.z}, kDown, 99000.f, kAll));
        EXPECT_TRUE(world.RayAny({p.x, 100000.f, p.z}, kDown, kInf, kAll));
    }
}

TEST_F(CollisionWorldTest, LongSlantedRayKeepsItsPrecision) {
    const Quad quad = FlatQuad(1000.f, 3.25f);
    world.CreateTriangleMesh(quad.vertices, quad.indices);
    const glm::dvec3 origin(60000.0, 80000.0, -30000.0), target(12.5, 3.25, -7.75);
    const glm::vec3 direction = glm::vec3(glm::normalize(target - origin));
    const RayHit hit = world.Raycast(glm::vec3(origin), direction, kInf, kAll);
    ASSERT_TRUE(hit);
    // Where the float direction really meets the plane, worked out in double.
    const glm::dvec3 d = glm::normalize(glm::dvec3(direction));
    const double t = (3.25 - origin.y) / d.y;
    const glm::dvec3 exact = origin + d * t;
    ExpectVecNear(hit.point, glm::vec3(exact), 1e-3f);
    EXPECT_NEAR(hit.distance, t, 0.008 * 2);
    ExpectVecNear(hit.normal, {0.f, 1.f, 0.f}, 1e-5f);
}

TEST_F(CollisionWorldTest, HeightFieldIsRowMajorWithXFastest) {
    // 3 samples along x, 5 along z; the height is the x index plus ten times the z index.
    std::vector<float> heights;
    for (int z = 0; z < 5; ++z)
        for (int x = 0; x < 3; ++x)
            heights.push_back(static_cast<float>(x + 10 * z));
    const uint32_t id = world.CreateHeightField(3, 5, heights, 2.f, 4.f);
    world.SetPose(id, {100.f, -7.f, 50.f}, kIdentity, {1.f, 0.5f, 1.f});
    for (int z = 0; z < 5; ++z) {
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE("sample " + std::to_string(x) + ", " + std::to_string(z));
            // Nudged into the field, so the edge samples are inside it.
            const float px = 100.f + 2.f * x + (x == 2 ? -1e-3f : 1e-3f);
            const float pz = 50.f + 4.f * z + (z == 4 ? -1e-3f : 1e-3f);
            const RayHit hit = Down(px, pz);
            ASSERT_EQ(hit.collider, id);
            EXPECT_NEAR(hit.point.y, -7.f + 0.5f * (x + 10 * z), 0.02f);
        }
    }
    // The ground is a plane here; slanted rays down onto the middle of each cell, across a few cells on
    // the way: back along the ray it climbs faster than the ground does, so the middle is the first point
    // it meets.
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < 2; ++x) {
            SCOPED_TRACE("cell " + std::to_string(x) + ", " + std::to_string(z));
            const glm::vec3 target(100.f + 2.f * (x + 0.5f), -7.f + 0.5f * (x + 0.5f + 10 * (z + 0.5f)),
                                   50.f + 4.f * (z + 0.5f));
            const glm::vec3 origin = target + glm::vec3(3.6f, 4.f, 0.8f);
            const RayHit hit = world.Raycast(origin, target - origin, 100.f, kAll);
            ASSERT_EQ(hit.collider, id);
            EXPECT_NEAR(glm::distance(hit.point, target), 0.f, 0.02f);
        }
    }
    // Turned a quarter about y, the field's +x runs along world -z.
    world.SetPose(id, {}, TurnY(90.f), kOne);
    EXPECT_NEAR(Down(0.001f, -2.f).point.y, 1.f, 0.02f);
    EXPECT_NEAR(Down(4.f, -0.001f).point.y, 10.f, 0.02f);
}

TEST_F(CollisionWorldTest, UnusableHeightFieldIsNeverHit) {
    const std::vector<float> four(4, 1.f);
    struct Case {
        const char* name;
        int countX, countZ;
        float spacingX, spacingZ;
    };
    const Case cases[] = {
        {"too few samples", 3, 3, 1.f, 1.f},  {"one row", 4, 1, 1.f, 1.f},
        {"negative count", -2, -2, 1.f, 1.f}, {"zero spacing", 2, 2, 0.f, 1.f},
        {"NaN spacing", 2, 2, 1.f, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ClearCaptured();
        const uint32_t id = world.CreateHeightField(c.countX, c.countZ, four, c.spacingX, c.spacingZ);
        EXPECT_NE(id, 0u);
        EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: height field")));
        world.SetPose(id, {}, kIdentity, kOne);
        ExpectMiss(Down(0.5f, 0.5f));
        world.Destroy(id);
    }
}

// A rolling grid of triangles, 400 of them, over a span of 40 units.
Quad Rolling(float phase) {
    Quad q;
    constexpr int kCells = 14;
    for (int i = 0; i <= kCells; ++i)
        for (int j = 0; j <= kCells; ++j) {
            const float x = static_cast<float>(j) * 3.f - 20.f, z = static_cast<float>(i) * 3.f - 20.f;
            q.vertices.emplace_back(x, std::sin(0.3f * x + phase) * std::cos(0.2f * z), z);
        }
    for (uint32_t a = 0; a < kCells; ++a)
        for (uint32_t b = 0; b < kCells; ++b) {
            const uint32_t k = a * (kCells + 1) + b;
            q.indices.insert(q.indices.end(), {k, k + kCells + 1, k + 1, k + 1, k + kCells + 1, k + kCells + 2});
        }
    return q;
}

bool SameHit(const RayHit& a, const RayHit& b) {
    return a.collider == b.collider && std::memcmp(&a.point, &b.point, sizeof a.point) == 0 &&
           std::memcmp(&a.normal, &b.normal, sizeof a.normal) == 0 &&
           std::memcmp(&a.distance, &b.distance, sizeof a.distance) == 0;
}

// Meshes made ahead on threads of their own: the colliders made from them afterwards answer every ray
// to the bit as colliders that made their own trees, whatever was made ahead and in whatever order they
// come; a mesh made ahead twice, or never taken, or with bad triangles changes nothing, and the bad
// one is still logged once, when its collider is made.
TEST_F(CollisionWorldTest, MeshesMadeAheadAnswerAsMeshesMadeOnTheSpot) {
    const Quad first = Rolling(0.f), second = Rolling(1.f), third = Rolling(2.f), unused = Rolling(3.f);
    Quad bad = Rolling(4.f);
    bad.indices[7] = 100000;
    const Quad* made[] = {&second, &first, &first, &bad, &third};
    const glm::vec3 places[] = {{0, 0, 0}, {50, 1, 0}, {0, 2, 50}, {50, 0, 50}, {-50, 0, -50}};

    CollisionWorld own;
    for (const Quad* q : std::initializer_list<const Quad*>{&first, &second, &first, &bad, &unused})
        world.PrepareTriangleMesh(q->vertices, q->indices);
    EXPECT_TRUE(Log::Captured().empty());
    uint32_t ids[2][5];
    for (int w = 0; w < 2; ++w) {
        CollisionWorld& target = w == 0 ? world : own;
        for (int k = 0; k < 5; ++k) {
            ids[w][k] = target.CreateTriangleMesh(made[k]->vertices, made[k]->indices);
            target.SetPose(ids[w][k], places[k], kIdentity, kOne);
        }
    }
    EXPECT_THAT(Log::Captured(), ElementsAre(StartsWith("engine: triangle mesh: dropped 1"),
                                             StartsWith("engine: triangle mesh: dropped 1")));

    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(-75.f, 75.f), tilt(-0.4f, 0.4f);
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const glm::vec3 from(across(random), 30.f, across(random));
        const glm::vec3 direction = i % 2 == 0 ? kDown : glm::normalize(glm::vec3(tilt(random), -1.f, tilt(random)));
        RayHit answers[2];
        for (int w = 0; w < 2; ++w) {
            answers[w] = (w == 0 ? world : own).Raycast(from, direction, 60.f, kAll);
            for (int k = 0; k < 5 && answers[w]; ++k)
                if (answers[w].collider == ids[w][k]) answers[w].collider = static_cast<uint32_t>(k + 1);
        }
        hits += answers[0] ? 1 : 0;
        ASSERT_TRUE(SameHit(answers[0], answers[1])) << "ray " << i;
    }
    EXPECT_GT(hits, 1000);
}

// A dying unit shrinks frame by frame while it moves: each new scale brings its Bullet copy up to date at
// once, and the move after it makes the copy stale again, over and over with no query in between that
// would bring the stale ones up to date. The list of stale copies keeps one entry per collider, so it
// stays in the room the colliders took, and a query afterwards finds each one where it was put last.
TEST_F(CollisionWorldTest, CollidersRescaledAndMovedAgainAndAgainBetweenQueriesCostNoHeapCall) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(world.CreateSphere(glm::vec3(0.f), 0.5f));
    const auto shrinkAndMove = [&](int step) {
        const glm::vec3 scale(1.f - 0.002f * static_cast<float>(step));
        for (size_t i = 0; i < ids.size(); ++i) {
            const float x = 3.f * static_cast<float>(i);
            world.SetPose(ids[i], {x, 0.f, 0.f}, kIdentity, scale);
            world.SetPose(ids[i], {x, 0.01f * static_cast<float>(step), 0.f}, kIdentity, scale);
        }
    };
    // The shapes' memory taken once, as a level's first deaths do.
    shrinkAndMove(1);
    const long before = allocations::Count();
    for (int step = 2; step < 200; ++step) shrinkAndMove(step);
    if (BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const RayHit hit = Down(3.f * static_cast<float>(i), 0.f);
        EXPECT_EQ(hit.collider, ids[i]);
        EXPECT_NEAR(hit.point.y, 0.01f * 199.f + 0.5f * (1.f - 0.002f * 199.f), 1e-4f);
    }
}

} // namespace
} // namespace engine
