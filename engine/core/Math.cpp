/*
 * Works out rotations and the small interpolation helpers that go with them. Angles are in degrees
 * unless a name says radians, and are converted on the way into and out of glm. Look rotations
 * build a right, up and forward basis and fall back on the shortest arc when forward and up are
 * parallel; the step-limited turns measure the angle left before they move. The functions keep no
 * state, and vectors too short to give a direction get a fixed answer instead of a division by
 * almost zero.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

namespace engine::math {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

float WrapDegrees(float d) {
    d = std::fmod(d, 360.f);
    if (d < 0.f) d += 360.f;
    // A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added, so it is brought back
    // to 0 here.
    if (d >= 360.f) d -= 360.f;
    return d;
}

glm::vec3 AnyPerpendicular(glm::vec3 a) {
    glm::vec3 axis = glm::cross(a, glm::vec3(1.f, 0.f, 0.f));
    // A vector along X has no cross product with X, so Z takes over.
    if (glm::length(axis) < 1e-6f) axis = glm::cross(a, glm::vec3(0.f, 0.f, 1.f));
    return glm::normalize(axis);
}
} // namespace

glm::quat Identity() { return glm::identity<glm::quat>(); }

glm::quat AngleAxis(float degrees, glm::vec3 axis) {
    float len = glm::length(axis);
    if (len < kEpsilon) return Identity();
    return glm::angleAxis(degrees * kDegToRad, axis / len);
}

glm::quat Euler(glm::vec3 d) {
    glm::quat qx = glm::angleAxis(d.x * kDegToRad, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(d.y * kDegToRad, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(d.z * kDegToRad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::quat Euler(float x, float y, float z) { return Euler(glm::vec3(x, y, z)); }

glm::vec3 EulerAngles(const glm::quat& q) {
    float yaw = 0.f, pitch = 0.f, roll = 0.f;
    // The Y, X, Z extraction matches the product order in Euler; pitch goes back into x and yaw
    // into y.
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
    return {WrapDegrees(pitch * kRadToDeg), WrapDegrees(yaw * kRadToDeg), WrapDegrees(roll * kRadToDeg)};
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    return LookRotation(forward, glm::length(forward), up);
}

namespace {
// The look from its unit forward on. Both forms take it inline, so that the level form's zeros are
// folded in by the compiler where that gives the same bits (a product with one, a difference with
// plus zero) and computed where it does not.
[[gnu::always_inline]] inline glm::quat LookAlong(glm::vec3 f, glm::vec3 up) {
    // Up crossed with forward gives right: +Y with +Z gives +X. Parallel vectors leave no side to
    // normalize.
    glm::vec3 side = glm::cross(up, f);
    if (glm::length(side) < 1e-6f) return FromToRotation(glm::vec3(0, 0, 1), f);
    glm::vec3 right = glm::normalize(side);
    glm::vec3 u = glm::cross(f, right);
    glm::mat3 m(right, u, f);
    return glm::normalize(glm::quat_cast(m));
}
} // namespace

glm::quat LookRotation(glm::vec3 forward, float len, glm::vec3 up) {
    // Written as a negated test so that a NaN length also gives the identity.
    if (!(len >= kEpsilon)) return Identity();
    return LookAlong(forward / len, up);
}

glm::quat LookRotationLevel(glm::vec3 forward, float len) {
    if (!(len >= kEpsilon)) return Identity();
    // +0 over a length of at least kEpsilon is +0.
    return LookAlong(glm::vec3(forward.x / len, 0.f, forward.z / len), glm::vec3(0.f, 1.f, 0.f));
}

glm::quat FromToRotation(glm::vec3 from, glm::vec3 to) {
    float la = glm::length(from), lb = glm::length(to);
    if (la < kEpsilon || lb < kEpsilon) return Identity();
    glm::vec3 a = from / la, b = to / lb;
    // Rounding can carry the dot product of unit vectors just past 1, where acos would give NaN.
    float d = glm::clamp(glm::dot(a, b), -1.f, 1.f);
    if (d > 1.f - 1e-7f) return Identity();
    // Opposite vectors have a cross product of almost zero, so the axis has to come from
    // elsewhere.
    if (d < -1.f + 1e-6f) return glm::angleAxis(glm::pi<float>(), AnyPerpendicular(a));
    glm::vec3 axis = glm::normalize(glm::cross(a, b));
    return glm::angleAxis(std::acos(d), axis);
}

glm::quat FromToRotation(glm::vec3 from, glm::vec3 to, float& degrees) {
    float la = glm::length(from), lb = glm::length(to);
    degrees = 0.f;
    if (la < kEpsilon || lb < kEpsilon) return Identity();
    glm::vec3 a = from / la, b = to / lb;
    float d = glm::clamp(glm::dot(a, b), -1.f, 1.f);
    const float radians = std::acos(d);
    // Set before the early returns below, so the caller gets the measured angle even when the turn
    // is rounded to the identity or a half turn.
    degrees = radians * kRadToDeg;
    if (d > 1.f - 1e-7f) return Identity();
    if (d < -1.f + 1e-6f) return glm::angleAxis(glm::pi<float>(), AnyPerpendicular(a));
    glm::vec3 axis = glm::normalize(glm::cross(a, b));
    return glm::angleAxis(radians, axis);
}

float Angle(const glm::quat& a, const glm::quat& b) {
    // q and -q are the same rotation, so the sign is dropped. The dot product is the cosine of
    // half the angle: 0.7071 gives 90 degrees.
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    d = std::min(d, 1.f);
    return 2.f * std::acos(d) * kRadToDeg;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= maxDegrees || angle == 0.f) return angle <= maxDegrees ? to : from;
    if (maxDegrees <= 0.f) return from;
    // The angle is above a positive maxDegrees here, so the fraction lies between 0 and 1: 30 of
    // 90 degrees is a third of the way.
    return glm::slerp(from, to, maxDegrees / angle);
}

float Angle(glm::vec3 a, glm::vec3 b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < kEpsilon || lb < kEpsilon) return 0.f;
    float d = glm::clamp(glm::dot(a / la, b / lb), -1.f, 1.f);
    return std::acos(d) * kRadToDeg;
}

glm::vec3 RotateTowards(glm::vec3 current, glm::vec3 target, float maxRadians, float maxLengthDelta) {
    float lc = glm::length(current), lt = glm::length(target);
    // A zero vector has no direction to turn from or to, so the length is left alone too.
    if (lc < kEpsilon || lt < kEpsilon) return current;
    glm::vec3 a = current / lc, b = target / lt;
    float d = glm::clamp(glm::dot(a, b), -1.f, 1.f);
    float angle = std::acos(d);
    // Length moves apart from direction: from 2 towards 5 with a delta of 1 it becomes 3, however
    // far the turn gets.
    float newLength = MoveTowards(lc, lt, maxLengthDelta);
    if (angle <= maxRadians) return b * newLength;
    if (maxRadians <= 0.f) return a * newLength;
    glm::vec3 axis;
    if (d < -1.f + 1e-6f) {
        // Antiparallel: any plane would do; turn about world up, or world right for vertical vectors.
        axis = std::fabs(a.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    } else {
        axis = glm::normalize(glm::cross(a, b));
    }
    return (glm::angleAxis(maxRadians, axis) * a) * newLength;
}

glm::vec3 Normalize(glm::vec3 v) {
    float len = glm::length(v);
    // A NaN length fails this test as well and gives zero.
    if (!(len > kEpsilon)) return glm::vec3(0.f);
    return v / len;
}

bool Approximately(glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < kEpsilon; }
// Compares part by part, where the vec3 form measures the distance between the points.
bool Approximately(glm::vec4 a, glm::vec4 b) {
    glm::vec4 d = glm::abs(a - b);
    return d.x < kEpsilon && d.y < kEpsilon && d.z < kEpsilon && d.w < kEpsilon;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
// t is clamped, so the result does not run on past a or b.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * Clamp01(t); }
glm::vec4 Lerp(glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
    // Landing on the target within one step keeps the value from overshooting and swinging about
    // it.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat(float t, float length) {
    if (length <= 0.f) return 0.f;
    // floor rounds down for negatives too: -1 with length 3 gives -1 + 3 = 2. The clamp catches
    // rounding at either end.
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float PingPong(float t, float length) {
    if (length <= 0.f) return 0.f;
    t = Repeat(t, length * 2.f);
    // Folds the second half of the doubled period back: 4 with length 3 gives 3 - |4 - 3| = 2.
    return length - std::fabs(t - length);
}

} // namespace engine::math
