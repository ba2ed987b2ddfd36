#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/CollisionShape.h"

using namespace engine::collision;

namespace {

bool SameBits(const glm::dvec3& a, const glm::dvec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

glm::vec3 UnitAxis(int axis) {
    glm::vec3 v(0.f);
    v[axis] = 1.f;
    return v;
}

// A capsule's bounds are worked out from its position alone while it turns about its own axis; they must
// be the very bits the turned sums give, or the grid would hold it where a query does not look.
TEST(CapsuleExtentTest, TurnsAboutTheOwnAxisGiveTheTurnedSumsBitForBit) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-20.f, 20.f), size(0.f, 30.f);
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < 2000; ++i) {
            const glm::quat q = glm::angleAxis(angle(random), UnitAxis(axis) * (i % 2 == 0 ? 1.f : -1.f));
            // As the pose sync makes it unit, and with the zeros of either sign a product can leave.
            glm::quat unit = q * (1.f / glm::length(q));
            if (i % 3 == 0)
                for (int k = 0; k < 3; ++k)
                    if (k != axis) (&unit.x)[k] = -0.f;
            const double radius = size(random), halfStraight = i % 5 == 0 ? 0.0 : size(random);
            ASSERT_TRUE(SameBits(CapsuleExtent(unit, axis, radius, halfStraight),
                                 TurnedCapsuleExtent(unit, axis, radius, halfStraight)))
                << "axis " << axis << ", rotation " << unit.w << " " << unit.x << " " << unit.y << " " << unit.z;
        }
    }
}

TEST(CapsuleExtentTest, AnyOtherTurnGivesTheTurnedSums) {
    const glm::vec3 slant = glm::normalize(glm::vec3(1.f, 2.f, 3.f));
    for (int axis = 0; axis < 3; ++axis) {
        // About each of the other two axes, and about one that is none of them.
        for (const glm::vec3 about : {UnitAxis((axis + 1) % 3), UnitAxis((axis + 2) % 3), slant}) {
            const glm::quat rotation = glm::angleAxis(0.7f, about);
            const glm::dvec3 extent = CapsuleExtent(rotation, axis, 1.5, 4.0);
            EXPECT_TRUE(SameBits(extent, TurnedCapsuleExtent(rotation, axis, 1.5, 4.0))) << "axis " << axis;
            // Tilted off its axis, the capsule reaches further than its radius across it.
            EXPECT_GT(extent[(axis + 1) % 3] + extent[(axis + 2) % 3], 3.0 + 1e-3) << "axis " << axis;
        }
    }
}

// A straight part too long for a float still gives what the turned sums give (no bounds at all), not a
// capsule cut to its radius.
TEST(CapsuleExtentTest, EndlessStraightPartIsLeftToTheTurnedSums) {
    const double endless = std::numeric_limits<double>::infinity();
    const glm::quat upright(1.f, 0.f, 0.f, 0.f);
    const glm::dvec3 extent = CapsuleExtent(upright, 1, 1.0, endless);
    EXPECT_TRUE(std::isnan(extent.x));
    EXPECT_TRUE(SameBits(extent, TurnedCapsuleExtent(upright, 1, 1.0, endless)));
}

} // namespace
