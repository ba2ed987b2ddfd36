#include "game/core/manager/Manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Screen.h"

namespace game {

namespace {

// How far above a point the ground ray starts: above anything the game ever builds.
constexpr float kGroundRayHeight = 100000.f;

glm::vec3 NormalizedOrZero(glm::vec3 v) {
    const float len = glm::length(v);
    return len < Manager::kVectorEpsilon ? glm::vec3(0.f) : v / len;
}

} // namespace

// ---- Angles and rotations ----

bool Manager::IsVectorLeft(glm::vec3 a, glm::vec3 b) {
    return a.z * b.x - a.x * b.z < 0.f;
}

float Manager::UnsignedAngle(glm::vec3 a, glm::vec3 b) {
    const float d = std::clamp(glm::dot(NormalizedOrZero(a), NormalizedOrZero(b)), -1.f, 1.f);
    return std::acos(d) * kRadToDeg;
}

float Manager::GetAngleDotCrossed(glm::vec3 a, glm::vec3 b) {
    const float angle = UnsignedAngle(a, b);
    return IsVectorLeft(a, b) ? -angle : angle;
}

glm::vec3 Manager::GetVectorRotatedAround(glm::vec3 vector, float angle, glm::vec3 axis) {
    return engine::math::AngleAxis(angle, axis) * vector;
}

glm::vec3 Manager::GetVectorRotated(glm::vec3 vector, float angle) {
    const float r = std::sqrt(vector.x * vector.x + vector.z * vector.z);
    // The one-argument arctangent, so a vector pointing to -x turns as its opposite would. On the z
    // axis the quotient has no value: the angle is a quarter turn by the side z is on, and the zero
    // vector has no angle at all.
    float phi = 0.f;
    if (vector.x != 0.f)
        phi = std::atan(vector.z / vector.x);
    else if (vector.z != 0.f)
        phi = vector.z > 0.f ? 1.5707964f : -1.5707964f;
    const float theta = angle * kDegToRad + phi;
    return {r * std::cos(theta), vector.y, r * std::sin(theta)};
}

float Manager::TurretThrottled(float angle, float limit) {
    return angle > 0.f ? std::min(angle, limit) : std::max(angle, -limit);
}

// ---- Ground and rays ----

engine::RayHit Manager::RaycastGround(glm::vec3 pos) {
    return RaycastGround(pos, layerGround);
}

engine::RayHit Manager::RaycastGround(glm::vec3 pos, LayerMask layer) {
    return engine::Physics::Raycast(pos + glm::vec3(0.f, kGroundRayHeight, 0.f), glm::vec3(0.f, -1.f, 0.f),
                                    engine::Physics::kUnlimited, layer.bits);
}

glm::vec3 Manager::HitPointSafePos(const engine::RayHit& hit, glm::vec3 pos) const {
    if (!hit) return pos;
    return {pos.x, hit.point.y, pos.z};
}

bool Manager::CheckRay(glm::vec3 from, glm::vec3 to, LayerMask layer, float range) {
    return engine::Physics::RayAny(from, to, range, layer.bits);
}

engine::RayHit Manager::Raycast(glm::vec3 from, glm::vec3 to, float range, LayerMask layer) {
    return engine::Physics::Raycast(from, to, range, layer.bits);
}

// ---- Random offsets and constants ----

glm::vec3 Manager::GetRandomPos(float range) {
    const float x = engine::Random::Float(-range, range);
    const float z = engine::Random::Float(-range, range);
    return {x, 0.f, z};
}

glm::vec4 Manager::SciFiGreenCol() {
    return {208.f / 255.f, 250.f / 255.f, 85.f / 255.f, 1.f};
}

int Manager::UIFactor() {
    return engine::Screen::Width() < 960 ? 1 : 2;
}

float Manager::RealTime(float awakeTime) {
    return static_cast<float>(engine::Clock::RealTimeSinceStartup()) - awakeTime;
}

} // namespace game
