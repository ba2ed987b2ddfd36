// The ray load of one frame at the game's peak, on the collision layer alone: 16 terrain tiles, 300 moving
// capsules, 256 ground rays from high above, 128 short missile rays and one long gun ray; and ground rays
// and slanted rays on mesh tiles alone.
//
// Besides time per frame it reports heap allocations per frame (global new and Bullet's allocator), which
// must stay at zero once the world is warm.

#include "engine/physics/CollisionWorld.h"

#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "bench/support/AllocationCounter.h"

namespace {

using engine::CollisionWorld;
using engine::RayHit;

// Tiles along each side, so 4 x 4 = 16 in all.
constexpr int kTiles = 4;
// 65 samples make 64 cells, and 64 x 8 = 512 units is the distance between tile centres, so
// neighbouring tiles share their edge samples.
constexpr int kSamples = 65;
constexpr float kSpacing = 8.f;
constexpr int kCapsules = 300;
// GroundRays uses the ray number as an index into the units, so this must not exceed kCapsules.
constexpr int kGroundRays = 256;
constexpr int kMissileRays = 128;
constexpr float kDt = 1.f / 60.f;
// The masks must match the layer numbers below: SetLayer takes the number (1), Raycast the bit (1
// << 1).
constexpr uint32_t kGround = 1u << 1;
constexpr uint32_t kBug = 1u << 4;
constexpr int kGroundLayer = 1;
constexpr int kBugLayer = 4;
// Missile directions repeat after this many frames; enough to keep the branch predictor honest.
constexpr int kDirectionFrames = 64;

// Stays within -8 to 8, the sum of the three amplitudes. It depends on world position alone, so
// tiles agree along their shared edges.
float Height(float x, float z) {
    return 3.f * std::sin(x / 150.f) + 3.f * std::sin(z / 110.f) + 2.f * std::sin((x + z) / 60.f);
}

// A unit vector in the ground plane: yaw 0 is +z, and a quarter turn is +x.
glm::vec3 Forward(float yaw) {
    return {std::sin(yaw), 0.f, std::cos(yaw)};
}

struct Unit {
    uint32_t collider = 0;
    glm::vec3 position{0.f};
    float yaw = 0.f;
    float turn = 0.f;
};

// The constructor builds terrain, herd and the table of missile rays; Frame then plays one frame
// on them. The ray methods can also be run alone, but only Frame advances the frame number, so a
// caller that runs MissileRays by itself must do so.
struct Scene {
    CollisionWorld world;
    std::vector<Unit> units;
    std::vector<glm::vec3> missileOffsets;
    std::vector<glm::vec3> missileDirections;
    glm::vec3 tank{-300.f, 10.f, 0.f};
    float tankYaw = 0.f;
    int frame = 0;
    long groundHits = 0, missileHits = 0, gunHits = 0;

    Scene() {
        std::vector<float> heights(kSamples * kSamples);
        for (int tz = 0; tz < kTiles; ++tz) {
            for (int tx = 0; tx < kTiles; ++tx) {
                // Centres run -768, -256, 256, 768. The first tile starts at -768 - 256 = -1024,
                // and the four together reach 1024.
                const float cx = -768.f + 512.f * tx, cz = -768.f + 512.f * tz;
                const float x0 = cx - 32.f * kSpacing, z0 = cz - 32.f * kSpacing;
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i)
                        heights[i + j * kSamples] = Height(x0 + kSpacing * i, z0 + kSpacing * j);
                const uint32_t id = world.CreateHeightField(kSamples, kSamples, heights, kSpacing, kSpacing);
                world.SetLayer(id, kGroundLayer);
                world.SetPose(id, {x0, 0.f, z0}, glm::quat(1.f, 0.f, 0.f, 0.f), glm::vec3(1.f));
            }
        }
        // A fixed seed, so that runs measure the same herd and the same missile rays.
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> unit(-1.f, 1.f);
        for (int s = 0; s < kCapsules; ++s) {
            Unit u;
            const double angle = s * 2.399963229728653;
            // The fractional part, in 0 to 1, puts the unit 100 to 400 from the origin. For s = 2
            // the product is 1.236, so frac is 0.236 and r about 171.
            const double frac = s * 0.6180339887498949 - std::floor(s * 0.6180339887498949);
            const double r = 100.0 + 300.0 * frac;
            u.position = {static_cast<float>(r * std::cos(angle)), 0.f,
                          static_cast<float>(r * std::sin(angle))};
            u.position.y = Height(u.position.x, u.position.z);
            u.yaw = 3.14159f * unit(rng);
            u.turn = 0.5f * unit(rng);
            // The centre is 4 above the unit's position, the same height that MissileRays adds
            // when it aims.
            u.collider = world.CreateCapsule({0.f, 4.f, 0.f}, 2.f, 8.f, 1);
            world.SetLayer(u.collider, kBugLayer);
            units.push_back(u);
        }
        // 64 x 128 = 8192 rays drawn in advance, which keeps the random generator out of the timed
        // frames.
        for (int i = 0; i < kDirectionFrames * kMissileRays; ++i) {
            missileOffsets.push_back(glm::vec3(unit(rng), 0.5f * unit(rng), unit(rng)) * 12.f);
            glm::vec3 d(unit(rng), unit(rng), unit(rng));
            // MissileRays normalizes this, and a vector of almost no length has no usable
            // direction, so straight down replaces it.
            missileDirections.push_back(glm::length(d) > 1e-3f ? d : glm::vec3(0.f, -1.f, 0.f));
        }
        MoveUnits();
    }

    void MoveUnits() {
        for (Unit& u : units) {
            u.yaw += u.turn * kDt;
            // 20 units a second, a third of a unit each frame.
            u.position += Forward(u.yaw) * (20.f * kDt);
            // Keep the herd inside the terrain.
            if (glm::length(glm::vec2(u.position.x, u.position.z)) > 900.f) u.yaw += 3.14159f;
            world.SetPose(u.collider, u.position, glm::angleAxis(u.yaw, glm::vec3(0.f, 1.f, 0.f)),
                          glm::vec3(1.f));
        }
    }

    void GroundRays() {
        for (int i = 0; i < kGroundRays; ++i) {
            // Only the first 256 of the 300 units are cast for; the other 44 keep the height the
            // constructor gave them.
            Unit& u = units[i];
            // The mask leaves out the bugs, or the ray from above would stop on the unit's own
            // capsule.
            const RayHit hit = world.Raycast(u.position + glm::vec3(0.f, 100000.f, 0.f), {0.f, -1.f, 0.f},
                                             CollisionWorld::kUnlimited, kGround);
            if (hit) {
                u.position.y = hit.point.y;
                ++groundHits;
            }
        }
    }

    void MissileRays() {
        // Picks this frame's block of 128 rays: frame 65 uses block 1, which starts at 128.
        const int base = (frame % kDirectionFrames) * kMissileRays;
        for (int i = 0; i < kMissileRays; ++i) {
            // 7 and 300 have no common factor, so the 128 rays of a frame go to 128 different
            // units.
            const Unit& target = units[(i * 7) % kCapsules];
            const glm::vec3 dir = glm::normalize(missileDirections[base + i]);
            const glm::vec3 centre = target.position + glm::vec3(0.f, 4.f, 0.f) + missileOffsets[base + i];
            // Starting 7 units back with a length of 14 puts the middle of the ray at the centre
            // point.
            if (world.Raycast(centre - 7.f * dir, dir, 14.f, kGround | kBug)) ++missileHits;
        }
    }

    // 15 units a second at 0.05 radians a second is a circle of radius 300, here around the
    // origin, so the tank never leaves the terrain. The ray is level at y = 12, above the highest
    // ground (8), so what it hits is a capsule.
    void GunRay() {
        tankYaw += 0.05f * kDt;
        tank += Forward(tankYaw) * (15.f * kDt);
        if (world.Raycast(tank + glm::vec3(0.f, 2.f, 0.f), Forward(tankYaw), 2000.f, kGround | kBug))
            ++gunHits;
    }

    // Missile rays aim at the heights the ground rays have just found, but the colliders get those
    // heights only with the next MoveUnits.
    void Frame() {
        MoveUnits();
        GroundRays();
        MissileRays();
        GunRay();
        ++frame;
    }
};

// Warms up with 120 whole frames even when one part is timed, which takes in all 64 blocks of
// missile rays. Hit rates are reported only on request.
template <typename Step> void RunFrames(benchmark::State& state, Step step, bool hasHitCounters = false) {
    Scene scene;
    for (int i = 0; i < 120; ++i)
        scene.Frame();
    scene.groundHits = scene.missileHits = scene.gunHits = 0;
    const long before = bench::AllocationCount();
    double frames = 0.0;
    for (auto _ : state) {
        step(scene);
        ++frames;
    }
    // Read before the counters are filled in, since adding entries to that map allocates as well.
    const long allocations = bench::AllocationCount() - before;
    // Without a measured frame the divisions below would be by zero.
    if (frames == 0.0) return;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    if (!hasHitCounters) return;
    // A check that the frame does the intended work: nearly every ground ray hits, and so do about half
    // the missile rays.
    state.counters["ground hit %"] = 100.0 * static_cast<double>(scene.groundHits) / (frames * kGroundRays);
    state.counters["missile hits/frame"] = static_cast<double>(scene.missileHits) / frames;
    state.counters["gun hit %"] = 100.0 * static_cast<double>(scene.gunHits) / frames;
}

void BM_PeakFrame(benchmark::State& state) {
    RunFrames(
        state, [](Scene& s) { s.Frame(); }, true);
}
BENCHMARK(BM_PeakFrame)->Unit(benchmark::kMicrosecond);

// The parts of a frame on their own, to show where the time goes.
void BM_MoveCapsules(benchmark::State& state) {
    // MoveUnits does not read the frame number, so nothing advances it here.
    RunFrames(state, [](Scene& s) { s.MoveUnits(); });
}
BENCHMARK(BM_MoveCapsules)->Unit(benchmark::kMicrosecond);

void BM_GroundRays(benchmark::State& state) {
    RunFrames(state, [](Scene& s) {
        s.GroundRays();
        ++s.frame;
    });
}
BENCHMARK(BM_GroundRays)->Unit(benchmark::kMicrosecond);

void BM_MissileRays(benchmark::State& state) {
    // Without the advance each frame would repeat the same 128 rays.
    RunFrames(state, [](Scene& s) {
        s.MissileRays();
        ++s.frame;
    });
}
BENCHMARK(BM_MissileRays)->Unit(benchmark::kMicrosecond);

void BM_GunRay(benchmark::State& state) {
    RunFrames(state, [](Scene& s) {
        s.GunRay();
        ++s.frame;
    });
}
BENCHMARK(BM_GunRay)->Unit(benchmark::kMicrosecond);

// Ground made of triangle meshes instead of height fields, as the game's own tiles are: three reliefs of
// 40 x 40 cells, 200 units across, repeated over 4 x 4 tiles, and 256 vertical ground rays (or slanted
// ones) a frame over them, at places that move from frame to frame.
struct MeshGround {
    static constexpr int kCells = 40;
    static constexpr float kTile = 200.f;
    CollisionWorld world;
    std::vector<glm::vec2> columns;
    int frame = 0;
    long hits = 0;

    MeshGround() {
        std::vector<std::vector<glm::vec3>> reliefs(3);
        std::vector<uint32_t> indices;
        const float cell = kTile / kCells;
        for (int v = 0; v < 3; ++v)
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i) {
                    // Vertices lie around the mesh's own origin, from -100 to 100, so a pose
                    // places the tile by its centre.
                    const float x = i * cell - 0.5f * kTile, z = j * cell - 0.5f * kTile;
                    // The shift by v samples a different stretch of the relief for each of the
                    // three meshes.
                    reliefs[v].emplace_back(x, Height(x + 97.f * v, z - 61.f * v) * 0.2f, z);
                }
        const auto row = static_cast<uint32_t>(kCells + 1);
        for (uint32_t j = 0; j < kCells; ++j)
            for (uint32_t i = 0; i < kCells; ++i) {
                const uint32_t k = i + j * row;
                // Two triangles for each cell, both wound to face up. All three reliefs have the
                // same grid, so one index list serves them.
                indices.insert(indices.end(), {k, k + row, k + 1, k + 1, k + row, k + row + 1});
            }
        for (int tz = 0; tz < kTiles; ++tz)
            for (int tx = 0; tx < kTiles; ++tx) {
                // The relief changes by 1 along x and by 2 along z, modulo 3, so tiles side by
                // side never have the same one.
                const uint32_t id = world.CreateTriangleMesh(reliefs[(tx + 2 * tz) % 3], indices);
                world.SetLayer(id, kGroundLayer);
                // Centres at -300, -100, 100 and 300 cover -400 to 400, the range the ray columns
                // are drawn from.
                world.SetPose(id, {kTile * (tx - 1.5f), 0.f, kTile * (tz - 1.5f)}, glm::quat(1.f, 0.f, 0.f, 0.f),
                              glm::vec3(1.f, 1.6f, 1.f));
            }
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> across(-2.f * kTile, 2.f * kTile);
        for (int i = 0; i < kDirectionFrames * kGroundRays; ++i)
            columns.emplace_back(across(rng), across(rng));
    }

    void GroundRays() {
        const int base = (frame % kDirectionFrames) * kGroundRays;
        for (int i = 0; i < kGroundRays; ++i) {
            const glm::vec2 c = columns[base + i];
            if (world.Raycast({c.x, 100000.f, c.y}, {0.f, -1.f, 0.f}, CollisionWorld::kUnlimited, kGround))
                ++hits;
        }
        ++frame;
    }

    // Shell and camera rays: from a little above the ground, slanted, some 40 units long.
    void SlantedRays() {
        const int base = (frame % kDirectionFrames) * kGroundRays;
        for (int i = 0; i < kGroundRays; ++i) {
            const glm::vec2 c = columns[base + i];
            // Another column serves as the direction, scaled from 400 down to 1. The index wraps
            // because it can pass the end: in the last block it reaches 17916 of 16384.
            const glm::vec2 d = columns[(base + i * 7 + 3) % columns.size()] / (2.f * kTile);
            const glm::vec3 from(c.x, 3.f + Height(c.x, c.y) * 0.2f * 1.6f, c.y);
            // The fixed fall makes every ray slope down, and keeps the vector from being zero when
            // d is.
            const glm::vec3 direction = glm::normalize(glm::vec3(d.x, -0.15f, d.y));
            if (world.Raycast(from, direction, 40.f, kGround)) ++hits;
        }
        ++frame;
    }
};

// Warms up for 64 frames, one full round of the columns, so every ray has been cast once before
// allocations are counted.
template <void (MeshGround::*Rays)()> void RunMeshRays(benchmark::State& state) {
    MeshGround ground;
    for (int i = 0; i < kDirectionFrames; ++i)
        (ground.*Rays)();
    ground.hits = 0;
    const long before = bench::AllocationCount();
    double frames = 0.0;
    for (auto _ : state) {
        (ground.*Rays)();
        ++frames;
    }
    if (frames == 0.0) return;
    state.counters["allocs/frame"] = static_cast<double>(bench::AllocationCount() - before) / frames;
    // Both ray methods cast kGroundRays rays a frame, so one divisor fits either.
    state.counters["hit %"] = 100.0 * static_cast<double>(ground.hits) / (frames * kGroundRays);
}

void BM_MeshGroundRays(benchmark::State& state) {
    RunMeshRays<&MeshGround::GroundRays>(state);
}
BENCHMARK(BM_MeshGroundRays)->Unit(benchmark::kMicrosecond);

void BM_MeshSlantedRays(benchmark::State& state) {
    RunMeshRays<&MeshGround::SlantedRays>(state);
}
BENCHMARK(BM_MeshSlantedRays)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
