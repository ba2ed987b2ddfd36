// The game's logic frame at its peak: a tank driving a circle, 256 units chasing it over 16 tiles of
// terrain with a ground ray each, 128 homing missiles with a short ray each, and the tank's gun ray. The
// scene is built from ordinary objects and components and stepped by the world's own frame loop, so the
// figure covers component dispatch, pose sync and the queries together.
//
// Prints the logic-and-queries time per frame (median, mean, p95 of World::Step), heap allocations per
// measured frame (which must be zero), and the events of the run, so that anyone can check it did the
// same work as the reference run of the workload.

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HeightFieldCollider.h"
#include "engine/physics/Physics.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "bench/support/AllocationCounter.h"

namespace {

using namespace engine;

constexpr int kTiles = 4;
constexpr int kSamples = 65;
constexpr float kSpacing = 8.f;
constexpr int kUnits = 256;
constexpr int kMissiles = 128;
constexpr int kWarmupFrames = 600;
constexpr int kMeasuredFrames = 3000;
// A tenth of what an off-the-shelf engine takes for the same work on this kind of machine.
constexpr double kTargetMedianMs = 0.16;
constexpr double kPi = std::numbers::pi;

double Height(double x, double z) {
    return 3.0 * std::sin(x / 150.0) + 3.0 * std::sin(z / 110.0) + 2.0 * std::sin((x + z) / 60.0);
}

double Wrap(double a) {
    constexpr double kTwoPi = 2.0 * kPi;
    const double turns = (a + kPi) / kTwoPi;
    // Most angles are in range already, and a - 2 pi * 0 is a to the bit (-0 included).
    if (turns >= 0.0 && turns < 1.0) return a;
    return a - kTwoPi * std::floor(turns);
}

#if defined(__GLIBC__) && defined(__x86_64__)
// glibc's atan2 is a wrapper that calls this and then checks the result for an underflow to set errno;
// the bits are the same without the check, which the workload never needs.
extern "C" double FiniteAtan2(double y, double x);
__asm__(".symver FiniteAtan2, __atan2_finite@GLIBC_2.15");
double Atan2(double y, double x) {
    return FiniteAtan2(y, x);
}
#else
double Atan2(double y, double x) {
    return std::atan2(y, x);
}
#endif

glm::dvec3 Forward(double yaw) {
    return {std::sin(yaw), 0.0, std::cos(yaw)};
}

glm::quat YawRotation(double yaw) {
    return glm::angleAxis(static_cast<float>(yaw), glm::vec3(0.f, 1.f, 0.f));
}

// The workload's arithmetic is double; the engine's poses and queries are float.
glm::vec3 ToFloat(const glm::dvec3& v) {
    return glm::vec3(v);
}

// The workload's step in double, as the rest of its arithmetic; the run uses the clock's fixed step.
double DeltaTime() {
    return Clock::FixedDelta() * static_cast<double>(Clock::TimeScale());
}

// Counts gathered over the measured frames only.
struct Events {
    long groundHits = 0;
    long groundRays = 0;
    long respawns = 0;
    long missileBugHits = 0;
    long missileGroundHits = 0;
    long expiries = 0;
    long gunHits = 0;
    long rays = 0;
};

Events gEvents;
bool gIsMeasuring = false;
uint32_t gGroundMask = 0, gBugMask = 0;
int gGroundLayer = 0;
// One spawn counter shared by every unit, taken in update order.
long gSpawnCounter = 0;

glm::dvec3 SpawnPoint(long s) {
    const double angle = static_cast<double>(s) * 2.399963229728653;
    const double f = static_cast<double>(s) * 0.6180339887498949;
    const double r = 100.0 + 300.0 * (f - std::floor(f));
    return {r * std::cos(angle), 0.0, r * std::sin(angle)};
}

// A query as the workload has it: the closest hit on the segment from -> to with nothing left out, so a
// segment that starts inside a unit's capsule (a missile restarted at the turret with a unit right behind
// the tank) hits that capsule where it starts.
[[gnu::always_inline]] inline RayHit Cast(const glm::dvec3& from, const glm::dvec3& to, uint32_t mask) {
    ++gEvents.rays;
    const glm::dvec3 delta = to - from;
    // Straight down (x and z differences of zero), the length sqrt(0 + dy * dy + 0) is |dy| to the bit: the
    // rounded square root of a rounded square is the number's magnitude while the square stays a normal
    // number, as it does for any length the workload casts.
    const double length = delta.x == 0.0 && delta.z == 0.0 ? std::abs(delta.y) : glm::length(delta);
    return Physics::Raycast(ToFloat(from), ToFloat(delta / length), static_cast<float>(length), mask,
                            InsideStart::Hit);
}

// Positions live in the nodes, in float, as in any scene; each step works in double from the float it
// last wrote (what its node holds, to the bit) and writes it again. Headings and ages stay in the
// components.
struct Placed : Component {
    glm::vec3 position{0.f};

    void Place(glm::vec3 p) {
        position = p;
        GetNode().SetPosition(p);
    }
    void Place(glm::vec3 p, double yaw) {
        position = p;
        GetNode().SetPositionAndRotation(p, YawRotation(yaw));
    }
};

glm::dvec3 PositionOf(const Placed& c) {
    return glm::dvec3(c.position);
}

class Tank : public Placed {
public:
    void OnUpdate() override {
        const double dt = DeltaTime();
        yaw = Wrap(yaw + 0.05 * dt);
        const glm::dvec3 forward = Forward(yaw);
        Place(ToFloat(PositionOf(*this) + forward * (15.0 * dt)), yaw);
        const glm::dvec3 turret = PositionOf(*this) + glm::dvec3(0.0, 2.0, 0.0);
        const RayHit hit = Cast(turret, turret + forward * 2000.0, gGroundMask | gBugMask);
        if (hit && gIsMeasuring) ++gEvents.gunHits;
    }

    double yaw = 0.0;
};

class Unit : public Placed {
public:
    explicit Unit(const Tank& t) : tank(&t) {}

    void OnCreate() override { Place(ToFloat(SpawnPoint(gSpawnCounter++)), yaw); }

    void OnUpdate() override {
        const double dt = DeltaTime();
        glm::dvec3 position = PositionOf(*this);
        const glm::dvec3 target = PositionOf(*tank);
        const double dx = target.x - position.x, dz = target.z - position.z;
        const double d2 = dx * dx + dz * dz;
        const double wanted = Atan2(dx, dz);
        yaw = Wrap(yaw + std::clamp(Wrap(wanted - yaw), -kPi * dt, kPi * dt));
        const glm::dvec3 step = Forward(yaw) * (20.0 * dt);
        position.x += step.x;
        position.z += step.z;

        const glm::dvec3 up(0.0, 100000.0, 0.0);
        const RayHit hit = Cast(position + up, position - up, gGroundMask);
        if (hit) position.y = static_cast<double>(hit.point.y);
        if (d2 < 100.0) {
            const glm::dvec3 spawn = SpawnPoint(gSpawnCounter++);
            position.x = spawn.x;
            position.z = spawn.z;
            if (gIsMeasuring) ++gEvents.respawns;
        }
        Place(ToFloat(position), yaw);
        if (gIsMeasuring) {
            ++gEvents.groundRays;
            if (hit) ++gEvents.groundHits;
        }
    }

    const Tank* tank;
    double yaw = 0.0;
};

// The most a missile turns in a frame, 3 rad/s, by its cosine and sine.
struct Turn {
    double dt = -1.0;
    double cos = 1.0;
    double sin = 0.0;
};

const Turn& TurnOf(double dt) {
    static Turn turn;
    if (turn.dt != dt) turn = {dt, std::cos(3.0 * dt), std::sin(3.0 * dt)};
    return turn;
}

class Missile : public Placed {
public:
    Missile(const Tank& t, const Unit& u, int index) : tank(&t), target(&u), index(index) {}

    void OnCreate() override {
        Restart();
        age = 4.0 * index / kMissiles;
    }

    void OnUpdate() override {
        const double dt = DeltaTime();
        age += dt;
        glm::dvec3 position = PositionOf(*this);
        const glm::dvec3 aim = PositionOf(*target) + glm::dvec3(0.0, 4.0, 0.0);
        const glm::dvec3 wanted = glm::normalize(aim - position);
        // The angle a between dir and wanted, by its sine and cosine; the turn of this frame likewise, so
        // the slerp dir * sin(a - turn) / sin a + wanted * sin(turn) / sin a needs no trigonometry.
        const double sinA = glm::length(glm::cross(direction, wanted)), cosA = glm::dot(direction, wanted);
        const Turn& turn = TurnOf(dt);
        if (cosA >= turn.cos) {
            direction = wanted;
        } else {
            direction = (direction * (sinA * turn.cos - cosA * turn.sin) + wanted * turn.sin) / sinA;
        }
        position += direction * (120.0 * dt);

        const RayHit hit =
            Cast(position - 7.0 * direction, position + 7.0 * direction, gGroundMask | gBugMask);
        if (hit) {
            if (gIsMeasuring) {
                const Object* struck = Physics::ObjectOf(hit);
                if (struck && struck->Layer() == gGroundLayer)
                    ++gEvents.missileGroundHits;
                else
                    ++gEvents.missileBugHits;
            }
            Restart();
        } else if (age >= 4.0) {
            if (gIsMeasuring) ++gEvents.expiries;
            Restart();
        } else {
            Place(ToFloat(position));
        }
    }

    void Restart() {
        Place(ToFloat(PositionOf(*tank) + glm::dvec3(0.0, 2.0, 0.0)));
        direction = Forward(tank->yaw);
        age = 0.0;
    }

    const Tank* tank;
    const Unit* target;
    int index;
    glm::dvec3 direction{0.0, 0.0, 1.0};
    double age = 0.0;
};

void BuildGround() {
    std::vector<float> heights(kSamples * kSamples);
    for (int tz = 0; tz < kTiles; ++tz) {
        for (int tx = 0; tx < kTiles; ++tx) {
            const double cx = -768.0 + 512.0 * tx, cz = -768.0 + 512.0 * tz;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i)
                    heights[i + j * kSamples] =
                        static_cast<float>(Height(cx + 8.0 * (i - 32), cz + 8.0 * (j - 32)));
            Object* tile = World::CreateObject("Ground");
            tile->SetLayer(gGroundLayer);
            // The field's local origin is its sample (0, 0).
            tile->GetNode().SetPosition(
                {static_cast<float>(cx) - 256.f, 0.f, static_cast<float>(cz) - 256.f});
            tile->AddComponent<HeightFieldCollider>(kSamples, kSamples, heights, kSpacing, kSpacing);
        }
    }
}

Tank* BuildScene() {
    gGroundLayer = Layers::NameToLayer("Ground");
    gGroundMask = Layers::Mask("Ground");
    gBugMask = Layers::Mask("Bug");

    Object* tankObject = World::CreateObject("Tank");
    tankObject->SetLayer(Layers::NameToLayer("Military"));
    auto* tank = tankObject->AddComponent<Tank>();
    tank->Place({-300.f, 10.f, 0.f}, tank->yaw);
    tankObject->AddComponent<BoxCollider>(glm::vec3(6.f, 3.f, 8.f));

    std::vector<Unit*> units;
    for (int i = 0; i < kUnits; ++i) {
        Object* o = World::CreateObject("Unit");
        o->SetLayer(Layers::NameToLayer("Bug"));
        units.push_back(o->AddComponent<Unit>(*tank));
        // Radius 2 with 4 between the cap centres: 8 tip to tip, standing on the unit's ground point.
        o->AddComponent<CapsuleCollider>(2.f, 8.f, 1, glm::vec3(0.f, 4.f, 0.f));
    }
    for (int i = 0; i < kMissiles; ++i) {
        Object* o = World::CreateObject("Missile");
        o->AddComponent<Missile>(*tank, *units[i % kUnits], i);
    }
    BuildGround();
    return tank;
}

double Percentile(const std::vector<double>& sorted, double p) {
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(rank);
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (rank - static_cast<double>(lo));
}

} // namespace

int main() {
    Statics::ResetAll();
    Log::SetEcho(false);
    Clock::UseFixedDelta(1.0 / 60.0);

    const Tank* tank = BuildScene();
    for (int frame = 0; frame < kWarmupFrames; ++frame)
        World::Step();

    gEvents = Events{};
    gIsMeasuring = true;
    std::vector<double> times(kMeasuredFrames);
    const long allocationsBefore = bench::AllocationCount();
    for (int frame = 0; frame < kMeasuredFrames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        World::Step();
        const auto end = std::chrono::steady_clock::now();
        times[frame] = std::chrono::duration<double, std::milli>(end - start).count();
    }
    const long allocations = bench::AllocationCount() - allocationsBefore;
    gIsMeasuring = false;

    double sum = 0.0;
    for (double t : times)
        sum += t;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());

    const double frames = kMeasuredFrames;
    std::printf("peak workload: %d warm-up + %d measured frames, fixed 1/60 s, one thread\n", kWarmupFrames,
                kMeasuredFrames);
    std::printf("logic+queries ms/frame: median %.4f  mean %.4f  p95 %.4f  (min %.4f, max %.4f)\n",
                Percentile(sorted, 0.5), sum / frames, Percentile(sorted, 0.95), sorted.front(),
                sorted.back());
    std::printf("rays/frame: %.1f\n", static_cast<double>(gEvents.rays) / frames);
    std::printf("heap allocations/frame: %.4g (%ld in all)\n", static_cast<double>(allocations) / frames,
                allocations);
    // The reference run's figures beside ours; see peak-workload.md for why they may differ a little.
    std::printf("ground hits: %ld of %ld (reference 767999 of 768000)\n", gEvents.groundHits,
                gEvents.groundRays);
    std::printf("respawns: %ld (reference 519), spawn counter at end: %ld (reference 836)\n",
                gEvents.respawns, gSpawnCounter);
    std::printf("missile hits: %ld on Bug (reference 6496), %ld on Ground (reference 4990); expiries: %ld "
                "(reference 5)\n",
                gEvents.missileBugHits, gEvents.missileGroundHits, gEvents.expiries);
    std::printf("gun ray hits: %ld of %d (reference 681)\n", gEvents.gunHits, kMeasuredFrames);
    const glm::vec3 tankEnd = tank->GetNode().Position();
    std::printf("tank end pose: (%.3f, %.3f, %.3f) yaw %.4f (reference (297.015, 10, 42.088) yaw 3.0)\n",
                tankEnd.x, tankEnd.y, tankEnd.z, tank->yaw);
    const double median = Percentile(sorted, 0.5);
    std::printf("targets: median <= %.3f ms %s, no allocations %s\n", kTargetMedianMs,
                median <= kTargetMedianMs ? "met" : "MISSED", allocations == 0 ? "met" : "MISSED");
    Statics::ResetAll();
    return allocations == 0 ? 0 : 1;
}
