/*
 * Holds the manager's vector, angle, screen, random, clock and ray helpers against values worked
 * out by hand. The vector helpers are static and need no scene, so their tests are plain tables.
 * The two ray tests make a Menu manager and then place box colliders on named layers, and their
 * expected heights and distances follow from the box faces. The random test reseeds the shared
 * generator to replay its draws, and the clock test relies on Frames advancing by a fixed step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <string>
#include <type_traits>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Screen.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::World;
using game::LayerMask;
using game::Manager;

namespace {

class GeometryTest : public test::GameCoreFixture {
protected:
    // The position is the centre of the box and the size its full extent, so a box 2 high at y =
    // -1 has its top at 0. The layer name decides which masks can see it.
    static engine::Object* Box(const char* layer, glm::vec3 position, glm::vec3 size) {
        engine::Object* o = World::CreateObject(std::string(layer) + " box");
        o->SetLayer(engine::Layers::NameToLayer(layer));
        o->GetNode().SetPosition(position);
        o->AddComponent<engine::BoxCollider>(size);
        return o;
    }
};

// Allows 1e-5 on each axis, since most of the values have been through a sine and a cosine and
// rarely land exactly on 0 or 1.
void ExpectNear(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A swapped range and mask must not compile: the two ray helpers take them in opposite orders.
static_assert(std::is_invocable_v<decltype(&Manager::CheckRay), glm::vec3, glm::vec3, LayerMask, float>);
// The refusals matter more than the acceptances: they hold only while LayerMask and float do not
// convert into each other implicitly.
static_assert(!std::is_invocable_v<decltype(&Manager::CheckRay), glm::vec3, glm::vec3, float, LayerMask>);
static_assert(std::is_invocable_v<decltype(&Manager::Raycast), glm::vec3, glm::vec3, float, LayerMask>);
static_assert(!std::is_invocable_v<decltype(&Manager::Raycast), glm::vec3, glm::vec3, LayerMask, float>);
// A raw integer is refused as well, so a mask has to be a LayerMask before it reaches the call.
static_assert(!std::is_invocable_v<decltype(&Manager::Raycast), glm::vec3, glm::vec3, float, uint32_t>);

// With z forward and x to the right, left means negative x seen from above.
const glm::vec3 kForward(0.f, 0.f, 1.f);
const glm::vec3 kRight(1.f, 0.f, 0.f);
const glm::vec3 kLeft(-1.f, 0.f, 0.f);
const glm::vec3 kZero(0.f);

TEST_F(GeometryTest, SidesAndSignedTurnsSeenFromAbove) {
    struct Case {
        glm::vec3 a, b;
        bool isLeft;
        float signedAngle;
    };
    // The sign follows the side: an angle is negative only when b lies to the left of a. Straight
    // behind is on neither side and so gives +180. For (-1, 0, 1) the angle to forward is 45
    // degrees and the side is left, hence -45; (0, 1, 1) is just as far off, but upwards, hence
    // +45. A length of 1e-6 is already treated as zero.
    const Case cases[] = {
        {kForward, kLeft, true, -90.f},
        {kForward, kRight, false, 90.f},
        {kForward, kForward, false, 0.f},
        {kForward, -kForward, false, 180.f},
        // A zero vector has no direction: the angle with it is a right angle.
        {kForward, kZero, false, 90.f},
        {kForward, glm::vec3(0.f, 0.f, 1e-6f), false, 90.f},
        // Height plays no part in the side, but does in the angle.
        {kForward, glm::vec3(-1.f, 0.f, 1.f), true, -45.f},
        {kForward, glm::vec3(0.f, 1.f, 1.f), false, 45.f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Manager::IsVectorLeft(c.a, c.b), c.isLeft) << c.b.x << " " << c.b.y << " " << c.b.z;
        EXPECT_NEAR(Manager::GetAngleDotCrossed(c.a, c.b), c.signedAngle, 1e-3f)
            << c.b.x << " " << c.b.y << " " << c.b.z;
    }
}

TEST_F(GeometryTest, TheTwoFlatRotationsTurnOppositeWays) {
    struct Case {
        const char* what;
        glm::vec3 actual, expected;
    };
    // GetVectorRotated adds the angle to the polar angle of (x, z). Forward has x = 0 and counts
    // as 90 degrees, so another 90 gives 180, which is left; back counts as -90 and ends at 0,
    // which is right. The quotient z / x is the same for left and right, so left turned by 0 comes
    // out as right.
    const Case cases[] = {
        // Clockwise seen from above.
        {"along y, forward by 90", Manager::GetVectorRotatedAlongY(kForward, 90.f), kRight},
        {"along y keeps height", Manager::GetVectorRotatedAlongY({0.f, 2.f, 1.f}, -90.f), {-1.f, 2.f, 0.f}},
        {"around x, forward by 90",
         Manager::GetVectorRotatedAround(kForward, 90.f, kRight),
         {0.f, -1.f, 0.f}},
        // Counter-clockwise through the polar angle; x = 0 is a quarter turn by the side of z.
        {"polar, forward by 90", Manager::GetVectorRotated(kForward, 90.f), kLeft},
        {"polar, back by 90", Manager::GetVectorRotated(-kForward, 90.f), kRight},
        // Negative x is treated as its opposite.
        {"polar, left by 0", Manager::GetVectorRotated(kLeft, 0.f), kRight},
        {"polar keeps height", Manager::GetVectorRotated({0.f, 3.f, 2.f}, 0.f), {0.f, 3.f, 2.f}},
        {"polar, zero vector", Manager::GetVectorRotated({0.f, 1.f, 0.f}, 45.f), {0.f, 1.f, 0.f}},
    };
    for (const Case& c : cases)
        ExpectNear(c.actual, c.expected, c.what);

    // The burrow spawner's use: forward by a whole angle a gives (-sin a, 0, cos a).
    for (int a = 0; a < 360; a += 37) {
        // Forward sits at a polar angle of 90, and cos(90 + a) = -sin a while sin(90 + a) = cos a.
        // Steps of 37 degrees meet an axis only at 0, so both parts are tested in every quadrant.
        const float rad = static_cast<float>(a) * Manager::kDegToRad;
        ExpectNear(Manager::GetVectorRotated(kForward, static_cast<float>(a)),
                   {-std::sin(rad), 0.f, std::cos(rad)}, std::to_string(a));
    }
}

// Turns about the vertical are kept once worked out: many angles asked in turn, over and over, each
// still turns as its own rotation does, to the bit.
TEST_F(GeometryTest, EveryAngleAlongYTurnsAsItsOwnRotationHoweverOftenAndInWhateverOrder) {
    // No component is zero, so a mistake on any axis changes the result.
    const glm::vec3 v(3.f, -2.f, 50.f);
    std::vector<float> angles;
    // Runs past a full turn in both directions, so angles that point the same way, such as -353
    // and 7 would, are not assumed to share one result.
    for (int a = -400; a <= 400; a += 7)
        angles.push_back(static_cast<float>(a));
    // 0 and -0 compare equal although their bits differ, and 1e-7 is almost zero; a lookup that
    // mixed such neighbours up would show here.
    for (float a : {0.5f, -0.f, 0.f, 89.999f, 1e-7f, 45.25f})
        angles.push_back(a);
    // The second pass asks for the same angles again, when the answers may come from the kept ones
    // and not from fresh work.
    for (int pass = 0; pass < 2; ++pass)
        for (float a : angles) {
            const glm::vec3 want = engine::math::AngleAxis(a, glm::vec3(0.f, 1.f, 0.f)) * v;
            const glm::vec3 got = Manager::GetVectorRotatedAlongY(v, a);
            // Compares bytes because == would accept -0 for 0. A vec3 is three floats with no
            // padding, so no stray bytes take part.
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << a << " degrees, pass " << pass;
        }
}

TEST_F(GeometryTest, FlatteningClampingAndScreenFactor) {
    ExpectNear(Manager::Vector2D({1.f, 7.f, -2.f}), {1.f, 0.f, -2.f}, "flat");

    struct Throttle {
        float angle, limit, expected;
    };
    // The limit holds on both sides and keeps the sign: -30 with a limit of 20 gives -20, while
    // -10 passes unchanged.
    for (const Throttle& t : {Throttle{30, 20, 20}, {-30, 20, -20}, {-10, 20, -10}, {0, 20, 0}, {10, 20, 10}})
        EXPECT_EQ(Manager::TurretThrottled(t.angle, t.limit), t.expected) << t.angle;

    // Only the width changes between the two sizes, so the factor steps from 1 to 2 exactly at
    // 960.
    engine::Screen::SetSize(959, 540);
    EXPECT_EQ(Manager::UIFactor(), 1);
    engine::Screen::SetSize(960, 540);
    EXPECT_EQ(Manager::UIFactor(), 2);
}

TEST_F(GeometryTest, RandomOffsetsDrawXBeforeZOnTheFlat) {
    EXPECT_EQ(Manager::GetRandomPos(0.f), kZero);

    engine::Random::Seed(7);
    // Drawn into named variables because C++ does not fix the order in which function arguments
    // are evaluated. With the same seed the helper has to take x first and z second to match
    // exactly.
    const float x = engine::Random::Float(-5.f, 5.f);
    const float z = engine::Random::Float(-5.f, 5.f);
    engine::Random::Seed(7);
    const glm::vec3 p = Manager::GetRandomPos(5.f);
    EXPECT_EQ(p, glm::vec3(x, 0.f, z));
}

TEST_F(GeometryTest, RealTimeGoesOnWhilePaused) {
    Frames(30);
    // RealTime gives the time since its argument, so an argument of 0 reads the current time.
    // After that, 60 frames at time scale 0 still have to add one second.
    const float awake = Manager::RealTime(0.f);
    engine::Clock::SetTimeScale(0.f);
    Frames(60);
    EXPECT_NEAR(Manager::RealTime(awake), 1.f, 1e-4f);
}

TEST_F(GeometryTest, TheGroundRayFindsTheHighestGroundFromFarAboveAndNothingElse) {
    Manager* manager = MakeManager(SceneType::Menu);
    // The top of this ground is at y = 0, and it reaches 10 out from the centre on x and z.
    Box("Ground", {0.f, -1.f, 0.f}, {20.f, 2.f, 20.f});
    // A ledge over the point still counts: the ray comes from far above.
    Box("Ground", {5.f, 30.f, 0.f}, {2.f, 2.f, 2.f});
    Box("Bug", {-5.f, 10.f, 0.f}, {2.f, 2.f, 2.f});

    engine::RayHit under = Manager::RaycastGround({0.f, 50.f, 0.f});
    ASSERT_TRUE(under);
    EXPECT_NEAR(under.point.y, 0.f, 1e-3f);
    // The query starts at y = 0, beneath the ledge, yet has to find the ledge's top at 30 + 1 =
    // 31.
    EXPECT_NEAR(Manager::RaycastGround({5.f, 0.f, 0.f}).point.y, 31.f, 1e-3f);
    EXPECT_NEAR(Manager::RaycastGround({-5.f, 0.f, 0.f}).point.y, 0.f, 1e-3f) << "a unit is not ground";
    // A mask passed in replaces the ground mask, so the same point now gives the top of the unit's
    // box, 10 + 1 = 11.
    EXPECT_NEAR(Manager::RaycastGround({-5.f, 0.f, 0.f}, Manager::layerBug).point.y, 11.f, 1e-3f);

    // A hit gives its own point and the second argument is ignored; after a miss, as below, that
    // argument is handed back unchanged.
    ExpectNear(manager->HitPointSafePos(under, {0.f, 50.f, 0.f}), {0.f, 0.f, 0.f}, "on the ground");
    const engine::RayHit none = Manager::RaycastGround({100.f, 0.f, 0.f});
    EXPECT_FALSE(none);
    ExpectNear(manager->HitPointSafePos(none, {100.f, 4.f, 0.f}), {100.f, 4.f, 0.f}, "over empty space");
}

TEST_F(GeometryTest, RaysAreDirectionsWithALengthAgainstAMask) {
    MakeManager(SceneType::Menu);
    Box("Bug", {0.f, 0.f, 10.f}, {2.f, 2.f, 2.f});
    const glm::vec3 origin(0.f);

    // The near face of the box is at z = 10 - 1 = 9, so a range of 10 reaches it and one of 8 does
    // not.
    EXPECT_TRUE(Manager::CheckRay(origin, kForward, Manager::layerBug, 10.f));
    EXPECT_FALSE(Manager::CheckRay(origin, kForward, Manager::layerBug, 8.f));
    EXPECT_FALSE(Manager::CheckRay(origin, kForward, Manager::layerPirate, 10.f));
    EXPECT_FALSE(Manager::CheckRay(origin, kRight, Manager::layerBug, 100.f));

    const engine::RayHit hit =
        Manager::Raycast(origin, kForward * 3.f, 100.f, Manager::layerBug | Manager::layerPirate);
    ASSERT_TRUE(hit);
    // The direction was three units long, yet the distance is 9 and not 3: only its heading
    // counts, and lengths stay in world units.
    EXPECT_NEAR(hit.distance, 9.f, 1e-2f);
    EXPECT_FALSE(Manager::Raycast(origin, kForward, 5.f, Manager::layerBug));
}

} // namespace
