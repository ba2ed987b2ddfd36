#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/MathKept.h"

namespace {

using engine::math::FromToRotation;
using engine::math::KeptFromToRotation;

bool SameBits(const glm::quat& a, const glm::quat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Bits(const glm::quat& q) {
    return std::to_string(q.w) + " " + std::to_string(q.x) + " " + std::to_string(q.y) + " " +
           std::to_string(q.z) + (std::signbit(q.x) ? " (-x)" : "") + (std::signbit(q.z) ? " (-z)" : "");
}

struct TiltCase {
    const char* name;
    glm::vec3 from;
    glm::vec3 to;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Inputs whose answers differ only in the sign of a zero, or that take each of the function's own
// branches, asked in a row so that a kept answer for one is on hand when the next is asked.
const TiltCase kTilts[] = {
    {"level", {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}},
    {"slope", {0.f, 1.f, 0.f}, {0.5f, 1.f, 0.f}},
    {"slope, minus zero", {0.f, 1.f, 0.f}, {0.5f, 1.f, -0.f}},
    {"slope from minus zero", {-0.f, 1.f, 0.f}, {0.5f, 1.f, 0.f}},
    {"slope from minus zero, minus zero", {-0.f, 1.f, -0.f}, {0.5f, 1.f, -0.f}},
    {"up a yawed unit", {1.2e-8f, 0.99999994f, -3.4e-9f}, {0.1f, 0.98f, 0.17f}},
    {"up a yawed unit, an ulp off", {1.2e-8f, 1.f, -3.4e-9f}, {0.1f, 0.98f, 0.17f}},
    {"upside down", {0.f, 1.f, 0.f}, {0.f, -1.f, 0.f}},
    {"nothing to turn from", {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
    {"no number", {0.f, 1.f, 0.f}, {kNaN, 1.f, 0.f}},
};

TEST(KeptTiltTest, GivesTheBitsOfWorkingItOutEveryTime) {
    const glm::quat plus = FromToRotation(kTilts[1].from, kTilts[1].to);
    const glm::quat minus = FromToRotation(kTilts[2].from, kTilts[2].to);
    ASSERT_FALSE(SameBits(plus, minus)) << "the sign of a zero must show in the answer for this table to mean anything";
    for (int round = 0; round < 3; ++round)
        for (const TiltCase& c : kTilts) {
            const glm::quat want = FromToRotation(c.from, c.to);
            const glm::quat got = KeptFromToRotation(c.from, c.to);
            EXPECT_TRUE(SameBits(want, got) || (std::isnan(want.w) && std::isnan(got.w)))
                << c.name << " round " << round << ": " << Bits(got) << " instead of " << Bits(want);
        }
}

// The tank leans its hull by the turn from its flipped up onto the flipped normal, and by the angle
// between up and normal: one measure must give both, to the bit, in every branch of the turn.
TEST(TiltWithAngleTest, GivesTheTurnAndTheAngleOfTheUnflippedPair) {
    for (const TiltCase& c : kTilts) {
        float degrees = -1.f;
        const glm::quat got = FromToRotation(-c.from, -c.to, degrees);
        const glm::quat want = FromToRotation(-c.from, -c.to);
        const float wantDegrees = engine::math::Angle(c.from, c.to);
        EXPECT_TRUE(SameBits(want, got) || (std::isnan(want.w) && std::isnan(got.w)))
            << c.name << ": " << Bits(got) << " instead of " << Bits(want);
        EXPECT_TRUE(std::memcmp(&degrees, &wantDegrees, sizeof degrees) == 0 ||
                    (std::isnan(degrees) && std::isnan(wantDegrees)))
            << c.name << ": " << degrees << " degrees instead of " << wantDegrees;
    }
}

TEST(KeptTiltTest, MoreTiltsThanItKeepsStillGiveTheirOwnBits) {
    // Units spread over many faces: more pairs than the table has room for, asked again in another
    // order, so that answers are put out of their slots by others and worked out anew.
    // As in play, the units' own ups are few and the faces under them many.
    const glm::vec3 ups[] = {{0.f, 1.f, 0.f}, {1.2e-8f, 0.99999994f, -3.4e-9f}, {0.f, 1.f, -0.f}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> lean(-0.4f, 0.4f);
    std::vector<TiltCase> tilts;
    for (int i = 0; i < 5000; ++i) tilts.push_back({"", ups[i % 3], {lean(rng), 1.f, lean(rng)}});
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < tilts.size(); ++i) {
            const TiltCase& c = tilts[round == 0 ? i : (i * 7919) % tilts.size()];
            ASSERT_TRUE(SameBits(FromToRotation(c.from, c.to), KeptFromToRotation(c.from, c.to)))
                << "pair " << i << " round " << round;
        }
    }
}

TEST(KeptByBitsTest, WorksAnAnswerOutOnlyForKeysItDoesNotHold) {
    engine::math::KeptByBits<float, int, 2> kept;
    int made = 0;
    auto make = [&made](float key) {
        ++made;
        return static_cast<int>(key * 10.f);
    };
    struct Ask {
        float key;
        int answer;
        int madeSoFar;
    };
    // Four slots: eight keys cannot all be held, so some are made again when they come back.
    const Ask asks[] = {{1.f, 10, 1}, {1.f, 10, 1}, {-0.f, 0, 2}, {0.f, 0, 3}, {-0.f, 0, 3}};
    for (const Ask& a : asks) {
        EXPECT_EQ(kept.Get(a.key, make), a.answer) << a.key;
        EXPECT_EQ(made, a.madeSoFar) << "after asking for " << (std::signbit(a.key) ? "-" : "") << a.key;
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kept.Get(static_cast<float>(i), make), i * 10);
    const int afterAll = made;
    for (int i = 7; i >= 0; --i) EXPECT_EQ(kept.Get(static_cast<float>(i), make), i * 10);
    EXPECT_GT(made, afterAll) << "eight keys in four slots: some answers must have been put out";
    EXPECT_LE(made, afterAll + 8);
}

TEST(LevelLookTest, GivesTheBitsOfTheGeneralLookAlongWorldUp) {
    struct Look {
        const char* name;
        glm::vec3 forward;
    };
    const float kInf = std::numeric_limits<float>::infinity();
    // Each axis with the signs of its zeros, both sides of the short-forward limit, and forwards that
    // are no direction at all.
    std::vector<Look> looks = {
        {"ahead", {0.f, 0.f, 1.f}},         {"ahead, minus zero", {-0.f, 0.f, 1.f}},
        {"behind", {0.f, 0.f, -1.f}},       {"behind, minus zero", {-0.f, 0.f, -1.f}},
        {"right", {1.f, 0.f, 0.f}},         {"right, minus zero", {1.f, 0.f, -0.f}},
        {"left", {-1.f, 0.f, 0.f}},         {"left, minus zero", {-1.f, 0.f, -0.f}},
        {"diagonal", {-3.f, 0.f, 4.f}},     {"far", {7.5e5f, 0.f, -1.25e6f}},
        {"just long enough", {1e-5f, 0.f, 1e-6f}}, {"too short", {9e-6f, 0.f, 0.f}},
        {"no number", {kNaN, 0.f, 1.f}},    {"endless", {kInf, 0.f, 1.f}},
    };
    // And every tenth of a degree round, at lengths a unit sees its target at.
    for (int i = 0; i < 3600; ++i) {
        const float a = static_cast<float>(i) * 0.1f * 0.017453292f;
        const float length = 0.5f + static_cast<float>(i % 7) * 37.f;
        looks.push_back({"round", {std::sin(a) * length, 0.f, std::cos(a) * length}});
    }
    for (const Look& l : looks) {
        const float length = glm::length(l.forward);
        const glm::quat want = engine::math::LookRotation(l.forward, length, glm::vec3(0.f, 1.f, 0.f));
        const glm::quat got = engine::math::LookRotationLevel(l.forward, length);
        ASSERT_TRUE(SameBits(want, got) || (std::isnan(want.w) && std::isnan(got.w)))
            << l.name << " (" << l.forward.x << ", " << l.forward.z << "): " << Bits(got) << " instead of "
            << Bits(want);
    }
}

} // namespace

namespace {

// A unit looking along the level takes its tilt from the face alone: that must be the tilt from its
// up as worked out, to the bit, for every rotation taken to be about the vertical alone, and a
// rotation that is not must not be taken for one.
TEST(LevelTiltTest, ATurnAboutTheVerticalTiltsAsItsWorkedOutUpWould) {
    const float kInf = std::numeric_limits<float>::infinity();
    const float kTiny = std::numeric_limits<float>::denorm_min();
    struct Turn {
        const char* name;
        glm::quat q;
        bool isYawOnly;
    };
    std::vector<Turn> turns = {
        {"none", {1.f, 0.f, 0.f, 0.f}, true},
        {"none, minus zeros", {1.f, -0.f, 0.f, -0.f}, true},
        {"a quarter", {0.70710677f, 0.f, 0.70710677f, -0.f}, true},
        {"a quarter back", {0.70710677f, -0.f, -0.70710677f, 0.f}, true},
        {"half round", {0.f, 0.f, 1.f, 0.f}, true},
        {"half round, minus zeros", {-0.f, -0.f, -1.f, -0.f}, true},
        {"not unit", {3.f, 0.f, -4.f, 0.f}, true},
        {"the least lean on x", {1.f, kTiny, 0.f, 0.f}, false},
        {"the least lean on z", {1.f, 0.f, 0.f, -kTiny}, false},
        {"a lean", {0.99f, 0.1f, 0.f, 0.05f}, false},
        {"no number in w", {kNaN, 0.f, 0.f, 0.f}, false},
        {"endless y", {0.f, 0.f, kInf, 0.f}, false},
    };
    // And the looks along the level the units take, every degree round.
    for (int i = 0; i < 360; ++i) {
        const float a = static_cast<float>(i) * 0.017453292f;
        const glm::vec3 f(std::sin(a) * 40.f, 0.f, std::cos(a) * 40.f);
        turns.push_back({"look", glm::normalize(engine::math::LookRotationLevel(f, glm::length(f))), true});
    }
    const glm::vec3 faces[] = {{0.f, 1.f, 0.f},  {-0.f, 1.f, -0.f}, {0.3f, 0.95f, -0.1f},
                               {0.f, -1.f, 0.f}, {0.f, 0.f, 0.f},   {kNaN, 1.f, 0.f}};
    for (const Turn& t : turns) {
        const bool yaw = engine::math::IsYawOnly(t.q);
        EXPECT_EQ(yaw, t.isYawOnly) << t.name;
        if (!yaw) continue;
        const glm::vec3 up = t.q * glm::vec3(0.f, 1.f, 0.f);
        const glm::vec3 straight(0.f, 1.f, 0.f);
        EXPECT_EQ(std::memcmp(&up, &straight, sizeof up), 0)
            << t.name << ": up (" << up.x << ", " << up.y << ", " << up.z << ")"
            << (std::signbit(up.x) || std::signbit(up.z) ? " with a minus zero" : "");
        for (const glm::vec3& n : faces) {
            const glm::quat want = KeptFromToRotation(up, n);
            const glm::quat got = engine::math::KeptTiltFromUp(n);
            EXPECT_TRUE(SameBits(want, got) || (std::isnan(want.w) && std::isnan(got.w)))
                << t.name << " onto (" << n.x << ", " << n.y << ", " << n.z << "): " << Bits(got)
                << " instead of " << Bits(want);
        }
    }
}

} // namespace
