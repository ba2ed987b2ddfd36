#include "engine/physics/CollisionWorld.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include "tests/support/RayAnswers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include <glm/gtc/quaternion.hpp>

// Slanted rays walked with the slanted walk's shortcuts against the general walk of every level (the
// shortcuts turned off) in the same world: the same collider, point, normal and distance to the bit, over
// every sign of the direction, short rays and long ones, starts inside solids, and colliders that stand on
// one another so that ties of distance decide by the order of the tests.

namespace engine {
namespace {

constexpr int kGround = 8;
constexpr int kBug = 9;
constexpr int kOther = 10;
constexpr uint32_t kGroundMask = 1u << kGround;
constexpr uint32_t kBugMask = 1u << kBug;
const glm::quat kIdentity(1.f, 0.f, 0.f, 0.f);
const glm::vec3 kOne(1.f);

using test::SameAnswer;

float Waves(float x, float z) {
    return 2.f * std::sin(x / 37.f) + 1.5f * std::sin(z / 23.f) + 0.01f * x;
}

struct Scene {
    CollisionWorld world;
    // Where the scene stands: near the world's middle, or far out, where the walk clips each level.
    glm::vec3 offset;

    explicit Scene(glm::vec3 at) : offset(at) {
        Log::StartCapture();
        // Ground tiles edge to edge, each as wide as a cell of its level, as the game lays them.
        constexpr int kSamples = 17;
        constexpr float kTile = 64.f, kSpacing = kTile / (kSamples - 1);
        for (int tz = -1; tz <= 0; ++tz)
            for (int tx = -1; tx <= 0; ++tx) {
                const float x0 = kTile * static_cast<float>(tx), z0 = kTile * static_cast<float>(tz);
                std::vector<float> heights(kSamples * kSamples);
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i)
                        heights[i + j * kSamples] = Waves(x0 + kSpacing * i, z0 + kSpacing * j);
                Place(world.CreateHeightField(kSamples, kSamples, heights, kSpacing, kSpacing), {x0, 0.f, z0},
                      kIdentity, kGround);
            }
        // Units on the ground, some of them two at one spot (a tie the first tested wins) and some across
        // cell edges, a few turned; solids of another layer the mask must pass over.
        for (int k = 0; k < 60; ++k) {
            const float x = -60.f + 2.05f * static_cast<float>(k), z = 40.f * std::sin(0.7f * static_cast<float>(k));
            const glm::vec3 at(x, Waves(x, z) + 2.f, z);
            const glm::quat turn = k % 5 == 0 ? glm::angleAxis(0.4f * static_cast<float>(k), glm::normalize(glm::vec3(1.f, 2.f, 3.f)))
                                              : kIdentity;
            Place(world.CreateCapsule(glm::vec3(0.f), 1.f, 4.f, 1), at, turn, kBug);
            if (k % 4 == 0) Place(world.CreateCapsule(glm::vec3(0.f), 1.f, 4.f, 1), at, turn, kBug);
            if (k % 3 == 0) Place(world.CreateSphere(glm::vec3(0.f), 1.5f), at + glm::vec3(0.f, 3.f, 0.f), kIdentity, kBug);
            if (k % 7 == 0) Place(world.CreateBox(glm::vec3(0.f), {3.f, 1.f, 5.f}), at, turn, k % 2 ? kBug : kOther);
        }
        // Pairs of boxes with one top face, overlapping across a cell's edge (in x, then in z): a ray down
        // onto the overlap meets both at one distance, and the cell walked first wins.
        for (int k = -3; k <= 3; ++k) {
            const float edge = 16.f * static_cast<float>(k), along = 16.f * static_cast<float>(k) + 5.f;
            const float y = Waves(edge, along) + 5.f;
            for (const float side : {-1.f, 1.f}) {
                Place(world.CreateBox(glm::vec3(0.f), {3.f, 3.f, 3.f}), {edge + side, y, along}, kIdentity, kBug);
                Place(world.CreateBox(glm::vec3(0.f), {3.f, 3.f, 3.f}), {along, y, edge + side}, kIdentity, kBug);
            }
        }
        // A wide slab on a level of its own, and one wider than every level.
        Place(world.CreateBox(glm::vec3(0.f), {90.f, 0.5f, 90.f}), {0.f, -3.f, 0.f}, kIdentity, kGround);
        Place(world.CreateBox(glm::vec3(0.f), {40000.f, 0.5f, 40000.f}), {0.f, -6.f, 0.f}, kIdentity, kGround);
    }
    ~Scene() {
        Log::StopCapture();
        Log::ClearCaptured();
    }

    void Place(uint32_t id, glm::vec3 at, glm::quat turn, int layer) {
        world.SetLayer(id, layer);
        world.SetPose(id, at + offset, turn, kOne);
    }
};

void ExpectShortcutsAnswerAsTheGeneralWalk(glm::vec3 at) {
    Scene scene(at);
    CollisionWorld& w = scene.world;
    struct Ray {
        float length;
        uint32_t mask;
        InsideStart inside;
    };
    // A missile's short ray, a shot across many cells, a camera's ray of the ground alone.
    const Ray kinds[] = {{14.f, kGroundMask | kBugMask, InsideStart::Hit},
                         {14.f, kGroundMask | kBugMask, InsideStart::PassOut},
                         {300.f, kGroundMask | kBugMask, InsideStart::Hit},
                         {40.f, kGroundMask, InsideStart::PassOut}};
    // Every sign of every component, a few zeros among them (which take the general way anyway).
    std::vector<glm::vec3> directions;
    for (int signs = 0; signs < 27; ++signs) {
        const glm::vec3 d(static_cast<float>(signs % 3 - 1) * 0.6f, static_cast<float>(signs / 3 % 3 - 1) * 0.3f,
                          static_cast<float>(signs / 9 - 1) * 0.8f);
        if (d.x != 0.f || d.z != 0.f) directions.push_back(d + glm::vec3(0.f, d.y == 0.f ? 0.f : -0.05f, 0.f));
    }
    int rays = 0, hits = 0, wrong = 0;
    for (float z = -70.f; z <= 70.f; z += 3.7f)
        for (float x = -70.f; x <= 70.f; x += 2.9f)
            for (float y : {1.f, 4.f, 12.f})
                for (const glm::vec3& d : directions)
                    for (const Ray& kind : kinds) {
                        const glm::vec3 origin = glm::vec3(x, Waves(x, z) + y, z) + at;
                        const RayHit fast = w.Raycast(origin, d, kind.length, kind.mask, kind.inside);
                        w.isSlantedWalkShortcut = false;
                        const RayHit general = w.Raycast(origin, d, kind.length, kind.mask, kind.inside);
                        w.isSlantedWalkShortcut = true;
                        ++rays;
                        if (general) ++hits;
                        if (!SameAnswer(fast, general) && ++wrong <= 5)
                            ADD_FAILURE() << "ray from (" << x << ", " << origin.y << ", " << z << ") along (" << d.x
                                          << ", " << d.y << ", " << d.z << ") length " << kind.length
                                          << ": shortcuts give collider " << fast.collider << " at " << fast.distance
                                          << ", the general walk collider " << general.collider << " at "
                                          << general.distance;
                    }
    EXPECT_EQ(wrong, 0) << "of " << rays << " rays";
    EXPECT_GT(hits, rays / 4) << "most rays should meet something";
}

TEST(SlantedWalkTest, ShortcutsAnswerAsTheGeneralWalk) {
    ExpectShortcutsAnswerAsTheGeneralWalk(glm::vec3(0.f));
}

TEST(SlantedWalkTest, ShortcutsAnswerAsTheGeneralWalkFarOut) {
    ExpectShortcutsAnswerAsTheGeneralWalk({3.0e6f, 0.f, -2.5e6f});
}

// A short slanted ray over a height field is answered from the ranges kept around its cells when it passes
// above or below them all, and the walk of its cells is left out. A flat field with a few spikes, each in a
// cell here and there, and rays whose lower (or upper) end comes within a hair of a cell's range, on the
// far side of the surface and on the near: the same answers as the general walk, which reads every cell.
TEST(SlantedWalkTest, RaysGrazingAHeightFieldAnswerAsTheWalkOfItsCells) {
    Log::StartCapture();
    CollisionWorld w;
    constexpr int kSamples = 41;
    constexpr float kSpacing = 2.f;
    std::vector<float> heights(kSamples * kSamples, 0.f);
    // Spikes up and down, near one another and alone, one next to the field's edge.
    for (const auto& [i, j, h] :
         {std::tuple{8, 8, 3.f}, {16, 9, -2.f}, {24, 24, 1.5f}, {11, 29, 4.f}, {7, 20, 2.5f}, {33, 31, -1.f}})
        heights[i + j * kSamples] = h;
    const uint32_t field = w.CreateHeightField(kSamples, kSamples, heights, kSpacing, kSpacing);
    w.SetLayer(field, kGround);
    w.SetPose(field, {-40.f, 0.f, -40.f}, kIdentity, kOne);
    struct Graze {
        float height;  // of the ray's lower end, or of its upper end for a ray under the field
        bool isUnder;
    };
    std::vector<Graze> grazes;
    for (const float level : {0.f, 3.f, -2.f, 1.5f, 4.f, 2.5f, -1.f})
        for (const float by : {-2e-3f, -5e-4f, -1e-4f, 0.f, 1e-4f, 5e-4f, 9e-4f, 1.1e-3f, 2e-3f, 0.05f})
            for (const bool isUnder : {false, true})
                grazes.push_back({level + (isUnder ? -by : by), isUnder});
    const float kLength = 6.f;
    int rays = 0, hits = 0, wrong = 0;
    for (float z = -42.f; z <= 42.f; z += 1.3f)
        for (float x = -42.f; x <= 42.f; x += 1.7f)
            for (const glm::vec3 d : {glm::vec3(0.8f, -0.02f, 0.6f), glm::vec3(-0.6f, 0.03f, 0.8f),
                                      glm::vec3(0.7f, -0.1f, -0.7f), glm::vec3(-0.3f, 0.f, -0.95f)})
                for (const Graze& graze : grazes) {
                    // The start's height puts the ray's lower (upper) end at the graze's height.
                    const glm::vec3 unit = glm::normalize(d);
                    const float drop = unit.y * kLength;
                    const bool isEndLower = drop < 0.f;
                    const float startY = graze.isUnder ? (isEndLower ? graze.height : graze.height - drop)
                                                       : (isEndLower ? graze.height - drop : graze.height);
                    const glm::vec3 origin(x, startY, z);
                    const RayHit fast = w.Raycast(origin, d, kLength, kGroundMask);
                    w.isSlantedWalkShortcut = false;
                    const RayHit general = w.Raycast(origin, d, kLength, kGroundMask);
                    w.isSlantedWalkShortcut = true;
                    ++rays;
                    if (general) ++hits;
                    if (!SameAnswer(fast, general) && ++wrong <= 5)
                        ADD_FAILURE() << "ray from (" << x << ", " << startY << ", " << z << ") along (" << d.x << ", "
                                      << d.y << ", " << d.z << "): shortcuts give collider " << fast.collider << " at "
                                      << fast.distance << ", the walk of the cells collider " << general.collider
                                      << " at " << general.distance;
                }
    EXPECT_EQ(wrong, 0) << "of " << rays << " rays";
    EXPECT_GT(hits, rays / 40) << "some rays should dip into the field";
    Log::StopCapture();
    Log::ClearCaptured();
}

} // namespace
} // namespace engine
