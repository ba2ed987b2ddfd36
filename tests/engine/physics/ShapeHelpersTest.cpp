#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/CollisionShape.h"

using namespace engine::collision;

namespace {

uint64_t BitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The grid's reach is taken with this in place of std::max; any other bits (a zero's sign, which side's NaN
// wins) could move a shape's level bounds and so which cells a query visits.
TEST(ShapeHelpersTest, LargerGivesWhatStdMaxGivesBitForBit) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double negativeNan = -nan;
    const double values[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e-300, -1e-300, kInf, -kInf, nan, negativeNan};
    for (double a : values)
        for (double b : values)
            EXPECT_EQ(BitsOf(Larger(a, b)), BitsOf(std::max(a, b))) << "a " << a << ", b " << b;
}

// Height fields and meshes take their unturned shortcuts by this, and solids theirs by a rotation's zero
// parts; both must tell them exactly as == does, a zero of either sign included and a NaN never equal.
TEST(ShapeHelpersTest, IsIdentityAndZeroPartsAgreeWithEquality) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        glm::quat q;
        bool isIdentity;
    };
    const Case cases[] = {
        {{1.f, 0.f, 0.f, 0.f}, true},
        {{1.f, -0.f, -0.f, -0.f}, true},
        {{1.f, 0.f, -0.f, 0.f}, true},
        {{-1.f, 0.f, 0.f, 0.f}, false},
        {{1.f, 1e-30f, 0.f, 0.f}, false},
        {{1.f, 0.f, 1e-30f, 0.f}, false},
        {{1.f, 0.f, 0.f, -1e-30f}, false},
        {{0.99999994f, 0.f, 0.f, 0.f}, false},
        {{0.f, 0.f, 0.f, 1.f}, false},
        {{nan, 0.f, 0.f, 0.f}, false},
        {{1.f, 0.f, nan, 0.f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIdentity(c.q), c.isIdentity) << c.q.w << " " << c.q.x << " " << c.q.y << " " << c.q.z;
        EXPECT_EQ(IsIdentity(c.q), c.q == glm::quat(1.f, 0.f, 0.f, 0.f));
        const uint32_t zeros = (c.q.x == 0.f ? kZeroX : 0u) | (c.q.y == 0.f ? kZeroY : 0u) |
                               (c.q.z == 0.f ? kZeroZ : 0u) | (c.q.w == 0.f ? 8u : 0u);
        EXPECT_EQ(ZeroParts(c.q), zeros) << c.q.w << " " << c.q.x << " " << c.q.y << " " << c.q.z;
    }
}

// Every query's input goes through this; each of the six parts must be able to make it false.
TEST(ShapeHelpersTest, AreFiniteLooksAtEveryPart) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 a(1.f, -2.f, 3.f), b(0.f, -0.f, 1e-40f);
    EXPECT_TRUE(AreFinite(a, b));
    EXPECT_TRUE(AreFinite(glm::vec3(std::numeric_limits<float>::max()), glm::vec3(-std::numeric_limits<float>::max())));
    for (float bad : {nan, -nan, kInf, -kInf})
        for (int part = 0; part < 6; ++part) {
            glm::vec3 x = a, y = b;
            (part < 3 ? x[part] : y[part - 3]) = bad;
            EXPECT_FALSE(AreFinite(x, y)) << "part " << part << " " << bad;
            EXPECT_EQ(AreFinite(x, y), IsFinite(x) && IsFinite(y));
        }
}

// Every turned shape is placed by Turned; it must give the very bits of glm's own turn, a zero's sign,
// an infinity and a NaN included.
TEST(ShapeHelpersTest, TurnedIsGlmsTurnBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<glm::quat> rotations = {glm::quat(1.f, 0.f, 0.f, 0.f), glm::quat(-1.f, -0.f, 0.f, -0.f),
                                        glm::quat(0.6f, -0.f, 0.8f, 0.f), glm::quat(2.f, 1e-30f, -3.f, 0.5f),
                                        glm::quat(1.f, inf, 0.f, 0.f), glm::quat(nan, 0.5f, 0.5f, 0.5f)};
    std::vector<glm::vec3> vectors = {{0.f, 0.f, 0.f}, {-0.f, -0.f, -0.f}, {0.f, 4.f, 0.f},
                                      {1e-40f, -7.f, 3e38f}, {inf, 1.f, 0.f}, {1.f, nan, -1.f}};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> part(-10.f, 10.f);
    for (int i = 0; i < 300; ++i) {
        rotations.emplace_back(part(random), part(random), part(random), part(random));
        vectors.emplace_back(part(random), part(random), part(random));
    }
    for (const glm::quat& q : rotations)
        for (const glm::vec3& v : vectors) {
            const glm::vec3 turned = Turned(q, v), glms = q * v;
            ASSERT_EQ(std::memcmp(&turned, &glms, sizeof turned), 0)
                << "q (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << "), v (" << v.x << ", " << v.y
                << ", " << v.z << ")";
        }
}

// Every unit's pose sync places its shape by ShapeOrigin; its shortcuts for units turned about the upright
// axis and for shapes centred on their node must give the very bits of the full turn, a zero's sign
// included, and leave alone any offset or rotation they do not hold for.
TEST(ShapeHelpersTest, ShapeOriginGivesTheFullTurnBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const glm::vec3 up(0.f, 1.f, 0.f);
    std::vector<glm::quat> rotations = {
        glm::quat(1.f, 0.f, 0.f, 0.f), glm::quat(1.f, -0.f, 0.f, -0.f), glm::quat(0.f, 0.f, 1.f, 0.f),
        glm::quat(-0.5f, -0.f, 0.8660254f, 0.f),
        glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.f, 2.f, -0.5f))),
        glm::angleAxis(0.3f, glm::vec3(1.f, 0.f, 0.f))};
    for (float yaw : {0.001f, 1.f, -2.5f, 3.14159265f, -3.14159265f})
        rotations.push_back(glm::angleAxis(yaw, up));
    // Every sign of each part of a turn about the upright axis, its zeros' included.
    for (int signs = 0; signs < 16; ++signs) {
        auto sign = [&](int bit) { return (signs >> bit & 1) ? -1.f : 1.f; };
        rotations.emplace_back(sign(0) * 0.6f, sign(1) * 0.f, sign(2) * 0.8f, sign(3) * 0.f);
    }
    const glm::vec3 offsets[] = {{0.f, 4.f, 0.f},  {0.f, -3.5f, 0.f}, {0.f, 0.f, 0.f},  {0.f, -0.f, 0.f},
                                 {-0.f, 4.f, 0.f}, {0.f, 4.f, -0.f},  {0.5f, 1.f, 0.f}, {0.f, 1.5f, 0.5f},
                                 {0.f, inf, 0.f}};
    const glm::vec3 positions[] = {
        {0.f, 0.f, 0.f}, {-0.f, -0.f, -0.f}, {-300.f, 10.f, 42.088f}, {1e-30f, 5.f, -7.f}};
    auto bits = [](glm::vec3 v) {
        return std::array<uint32_t, 3>{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y),
                                       std::bit_cast<uint32_t>(v.z)};
    };
    int shortcuts = 0;
    for (const glm::quat& q : rotations)
        for (const glm::vec3& offset : offsets)
            for (const glm::vec3& position : positions) {
                const uint32_t needed = OriginTurnZeros(offset);
                if (HasZeroParts(ZeroParts(q), needed)) ++shortcuts;
                EXPECT_EQ(bits(ShapeOrigin(position, q, ZeroParts(q), offset, needed)),
                          bits(position + Turned(q, offset)))
                    << "q (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << "), offset (" << offset.x
                    << ", " << offset.y << ", " << offset.z << "), position (" << position.x << ", "
                    << position.y << ", " << position.z << ")";
            }
    EXPECT_GT(shortcuts, 20);
}

// A moved solid is bounded by the extent kept with it while its rotation has the zero parts it was kept
// for: for every such rotation that extent must be the very bits the turned sums give, padded; and the
// turns it does not hold for (a yaw of a box, a capsule turned off its axis) must not take it.
TEST(ShapeHelpersTest, KeptExtentIsTheTurnedSumsForEveryRotationItIsKeptFor) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Solid {
        const char* name;
        ShapeKind kind;
        glm::vec3 half;
        float radius;
        float halfStraight;
        int axis;
    };
    const Solid solids[] = {
        {"box", ShapeKind::Box, {2.f, 0.5f, 3.f}, 0.f, 0.f, 1},
        {"flat box", ShapeKind::Box, {0.f, 1.f, 4.f}, 0.f, 0.f, 1},
        {"endless box", ShapeKind::Box, {inf, 1.f, 1.f}, 0.f, 0.f, 1},
        {"sphere", ShapeKind::Sphere, {}, 1.5f, 0.f, 1},
        {"capsule along x", ShapeKind::Capsule, {}, 1.f, 3.f, 0},
        {"capsule along y", ShapeKind::Capsule, {}, 2.f, 2.f, 1},
        {"capsule along z", ShapeKind::Capsule, {}, 0.5f, 4.f, 2},
        {"short capsule", ShapeKind::Capsule, {}, 2.f, 0.f, 1},
        {"endless capsule", ShapeKind::Capsule, {}, 1.f, inf, 1},
    };
    // Turns about each axis, of either way and with every sign of their zero parts, as a pose sync makes
    // them unit; turns about no axis; the identity and its negative.
    std::vector<glm::quat> rotations = {glm::quat(1.f, 0.f, 0.f, 0.f), glm::quat(-1.f, -0.f, 0.f, -0.f),
                                        glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.f, 2.f, -0.5f)))};
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 about(0.f);
        about[axis] = 1.f;
        for (float angle : {0.001f, 0.6f, -1.f, 2.5f, 3.14159265f}) {
            const glm::quat q = glm::angleAxis(angle, about);
            rotations.push_back(q * (1.f / glm::length(q)));
        }
        for (int signs = 0; signs < 16; ++signs) {
            auto sign = [&](int bit) { return (signs >> bit & 1) ? -1.f : 1.f; };
            glm::quat q(sign(0) * 0.6f, sign(1) * 0.f, sign(2) * 0.f, sign(3) * 0.f);
            (&q.x)[axis] = sign(1 + axis) * 0.8f;
            rotations.push_back(q);
        }
    }
    for (const Solid& solid : solids) {
        Collider c;
        c.kind = solid.kind;
        c.solidHalfExtents = solid.half;
        c.solidRadius = solid.radius;
        c.solidHalfStraight = solid.halfStraight;
        c.axis = solid.axis;
        KeepSolidExtent(c);
        int kept = 0;
        for (const glm::quat& q : rotations) {
            if (!HasZeroParts(ZeroParts(q), c.extentTurnZeros)) continue;
            ++kept;
            const glm::dvec3 turned =
                solid.kind == ShapeKind::Sphere    ? glm::dvec3(c.solidRadius)
                : solid.kind == ShapeKind::Capsule ? TurnedCapsuleExtent(q, c.axis, c.solidRadius, c.solidHalfStraight)
                                                   : TurnedBoxExtent(q, glm::dvec3(c.solidHalfExtents));
            const glm::dvec3 padded = turned + double{kBoundsPad};
            EXPECT_EQ(std::memcmp(&padded, &c.keptExtent, sizeof padded), 0)
                << solid.name << ", q (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
        }
        // A sphere's is kept for every rotation; a box's only for the unturned, either sign of each part;
        // a capsule's for its own axis's turns.
        const int expected = solid.kind == ShapeKind::Sphere ? static_cast<int>(rotations.size())
                             : solid.kind == ShapeKind::Box  ? 2
                                                             : 2 + 5 + 16;
        EXPECT_EQ(kept, expected) << solid.name;
    }
}

} // namespace

// A height field keeps its cells' height ranges, and the extremes around each cell, as floats: a slanted ray
// is turned away from a cell whose range it misses, so a kept end may lie outside the exact one but never
// inside it, and lying further out than the nearest float only lets more work through. Each end must be the
// nearest float on its own side: at or below the low end, at or above the high end, ends past the floats'
// range, between two floats, below the smallest float and on a float exactly included.
TEST(ShapeHelpersTest, FieldRangesKeptAsFloatsAreTheNearestOutward) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr float kFloatInf = std::numeric_limits<float>::infinity();
    const double flt = std::numeric_limits<float>::max();
    // Floats themselves, numbers between two floats, below the smallest float, past the largest, infinities.
    const double values[] = {0.0,   -0.0,  1.0,   -1.0,   0.1,    -0.1,   1.0 + 1e-12, -(1.0 + 1e-12), 1e-7,
                             -1e-7, 1e-40, -1e-40, 1e-50, -1e-50, flt,    -flt,        1e39,           -1e39,
                             1e300, -1e300, 123.456789012345, -98.7654321, 3.0 * 1.0000001, 2.0 / 3.0, kInf, -kInf};
    for (double lo : values)
        for (double hi : values) {
            if (lo > hi) continue;
            float keptLo, keptHi;
            Collider::OutwardFloats(lo, hi, keptLo, keptHi);
            SCOPED_TRACE(::testing::Message() << "lo " << lo << ", hi " << hi);
            EXPECT_LE(static_cast<double>(keptLo), lo);
            if (keptLo != kFloatInf) {
                EXPECT_GT(static_cast<double>(std::nextafter(keptLo, kFloatInf)), lo);
            }
            EXPECT_GE(static_cast<double>(keptHi), hi);
            if (keptHi != -kFloatInf) {
                EXPECT_LT(static_cast<double>(std::nextafter(keptHi, -kFloatInf)), hi);
            }
        }
}
