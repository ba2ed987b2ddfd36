#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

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

} // namespace
