#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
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

// Height fields and meshes take their unturned shortcuts by this; it must tell the identity exactly as ==
// does, a zero of either sign included and a NaN never equal.
TEST(ShapeHelpersTest, IsIdentityAgreesWithEquality) {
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

// Every unit's pose sync places its shape by ShapeOrigin; its shortcut for units turned about the upright
// axis must give the very bits of the full turn, a zero's sign included, and leave alone any offset or
// rotation it does not hold for.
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
                const bool isUpright = IsUprightOffset(offset);
                if (isUpright && q.x == 0.f && q.z == 0.f) ++shortcuts;
                EXPECT_EQ(bits(ShapeOrigin(position, q, offset, isUpright)),
                          bits(position + Turned(q, offset)))
                    << "q (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << "), offset (" << offset.x
                    << ", " << offset.y << ", " << offset.z << "), position (" << position.x << ", "
                    << position.y << ", " << position.z << ")";
            }
    EXPECT_GT(shortcuts, 20);
}

} // namespace
