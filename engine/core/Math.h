#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/MathKept.h"

// The world is +Y up, +Z forward, +X right; a positive turn about +Y takes +Z to +X. The maths
// library's own rotation senses already agree with that, so nothing here flips a sign.
namespace engine::math {

constexpr float kEpsilon = 1e-5f;

glm::quat Identity();

// Euler angles in degrees: turn about Z, then X, then Y, all about world axes (q = qY * qX * qZ), so
// the angles read as pitch, yaw and roll with yaw outermost.
glm::quat Euler(glm::vec3 degrees);
glm::quat Euler(float x, float y, float z);
// Degrees in [0, 360).
glm::vec3 EulerAngles(const glm::quat& q);

glm::quat AngleAxis(float degrees, glm::vec3 axis);

// Forward = +Z of the result. A near-zero forward gives the identity; a forward parallel to up gives
// the shortest arc from +Z, so forward stays exact when aiming straight up or down.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0.f, 1.f, 0.f});
// The same, for a forward whose glm::length the caller has already taken.
glm::quat LookRotation(glm::vec3 forward, float length, glm::vec3 up);
// LookRotation(forward, length, world up) for a level forward, one whose y is +0 (a point at the
// looker's own height): the same bits for less work.
glm::quat LookRotationLevel(glm::vec3 forward, float length);
// Zero vectors give the identity; antiparallel vectors turn 180 degrees about an axis square to a.
glm::quat FromToRotation(glm::vec3 from, glm::vec3 to);
// The same, also giving Angle(from, to) in `degrees`, for a caller that needs both: the angle is the
// one the turn is made of.
glm::quat FromToRotation(glm::vec3 from, glm::vec3 to, float& degrees);
// FromToRotation, kept for the pairs asked again: a unit standing on one face of the ground asks for
// the same tilt frame after frame. The main thread's own. Inline, as every walking unit asks for it
// every frame: one table for the whole program all the same.
inline glm::quat KeptFromToRotation(glm::vec3 from, glm::vec3 to) {
    struct Pair {
        glm::vec3 from, to;
    };
    // The tilts of the units on the faces around them: a few hundred at a time.
    static KeptByBits<Pair, glm::quat, 10> kept;
    return kept.Get(Pair{from, to}, [](const Pair& p) { return FromToRotation(p.from, p.to); });
}
// A turn about the vertical alone: x and z are zeros, of either sign, and w and y are numbers. Such a
// turn takes straight up to exactly (+0, 1, +0), as q * (0, 1, 0) works it out: each product with a
// zero part is a zero, and a zero of either sign added to +0 or to 1 leaves it as it was.
inline bool IsYawOnly(const glm::quat& q) {
    if (((std::bit_cast<uint32_t>(q.x) | std::bit_cast<uint32_t>(q.z)) & 0x7fffffffu) != 0u) return false;
    return std::isfinite(q.w) && std::isfinite(q.y);
}
// KeptFromToRotation((0, 1, 0), to), kept by the bits of `to` alone: the tilt onto a face of a unit
// that looks along the level (IsYawOnly), as most walking units do.
inline glm::quat KeptTiltFromUp(glm::vec3 to) {
    static KeptByBits<glm::vec3, glm::quat, 10> kept;
    return kept.Get(to, [](const glm::vec3& n) { return FromToRotation(glm::vec3(0.f, 1.f, 0.f), n); });
}
// Reaches `to` once the angle between them is at most maxDegrees.
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
// Turns current's direction towards target's by at most maxRadians, keeping current's length.
glm::vec3 RotateTowards(glm::vec3 current, glm::vec3 target, float maxRadians, float maxLengthDelta = 0.f);
// Degrees between two rotations.
float Angle(const glm::quat& a, const glm::quat& b);
// Degrees between two vectors, 0 to 180; 0 when either is zero.
float Angle(glm::vec3 a, glm::vec3 b);

// Shorter than 1e-5 gives zero.
glm::vec3 Normalize(glm::vec3 v);
bool Approximately(glm::vec3 a, glm::vec3 b);
bool Approximately(glm::vec4 a, glm::vec4 b);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t);
glm::vec4 Lerp(glm::vec4 a, glm::vec4 b, float t);
float MoveTowards(float current, float target, float maxDelta);
// Correct for negative t as well.
float PingPong(float t, float length);
float Repeat(float t, float length);

} // namespace engine::math
