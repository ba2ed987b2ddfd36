/*
 * Checks how the third-person camera takes on, fades and shows a shake. Requests arrive through
 * SetShake, SetSplashShake, ShakeAtPlayer or damage to the hull, and end up in shakePow, the
 * strength, and shakeDim, the decay time. The frames that follow lower the strength and move
 * camHolder within it. Rig() starts a parked level and clears both fields, so it must run before a
 * test sets a shake or reads the holder. Tests that loop over cases call Restart() first, so that
 * no shake carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/platform/Services.h"
#include "game/bugs/BugCommon.h"
#include "game/core/settings/Option.h"
#include "tests/game/player/TankFixture.h"

using engine::Clock;
using engine::World;
using game::Manager;
using game::ThirdPersonCamera;

namespace {

class ShakeTest : public test::TankFixture {
protected:
    // A rig with no shake of its own yet, on a parked tank.
    ThirdPersonCamera* Rig() {
        // The level's first frame runs in here, so the fields are cleared afterwards to drop
        // whatever the start-up asked for.
        StartParked();
        ThirdPersonCamera* camera = rig();
        camera->shakePow = 0.f;
        camera->shakeDim = 0.f;
        return camera;
    }
    glm::vec3 Player() const { return tank()->t->Position(); }
    // The local position leaves out the rig's own movement, so zero means an unshaken camera.
    glm::vec3 Holder() const { return rig()->camHolder->LocalPosition(); }
};

TEST_F(ShakeTest, AStrongerRequestReplacesTheShakeAWeakerOrEqualOneDoesNot) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float pow, dim; // the shake going on
        float distance; // of the splash from the player
        // A larger requestPow means a weaker shake. The expected strengths follow (100 - distance)
        // / requestPow, never below 0: 80 at the player gives 1.25, and 100 from 60 units away
        // gives 40 / 100 = 0.4.
        int requestPow, requestDim;
        float expectPow, expectDim;
    };
    // At 100 units the request has strength 0, which does not beat the 0 going on, so shakeDim
    // stays 0 instead of becoming 1. Over NaN the same zero strength is taken, and its shakeDim of
    // 9 with it.
    const std::vector<Case> cases = {
        {"the tank's shot at rest", 0.f, 0.f, 0.f, 100, 1, 1.f, 1.f},
        {"a hit on the player beats a shot", 1.f, 1.f, 0.f, 80, 1, 1.25f, 1.f},
        {"a weaker request is ignored", 2.f, 1.f, 0.f, 80, 1, 2.f, 1.f},
        {"an equal one too", 1.25f, 5.f, 0.f, 80, 1, 1.25f, 5.f},
        {"strength falls with distance", 0.f, 0.f, 60.f, 100, 1, 0.4f, 1.f},
        {"exactly 100 units away: nothing", 0.f, 0.f, 100.f, 1, 1, 0.f, 0.f},
        {"farther: nothing", 0.f, 0.f, 150.f, 1, 9, 0.f, 0.f},
        {"an undefined strength is always replaced", kNaN, 0.f, 150.f, 1, 9, 0.f, 9.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        ThirdPersonCamera* camera = Rig();
        camera->shakePow = c.pow;
        camera->shakeDim = c.dim;
        camera->SetSplashShake(Player() + glm::vec3(c.distance, 0.f, 0.f), c.requestPow, c.requestDim);
        EXPECT_NEAR(camera->shakePow, c.expectPow, 1e-5f);
        EXPECT_EQ(camera->shakeDim, c.expectDim);
    }
}

// The giants' and hosts' rumble is a shake at the player's own place, asked for without measuring the
// distance from there to there: it must leave the camera as the measured splash does, to the bit.
TEST_F(ShakeTest, ARumbleAtThePlayerIsTheSplashAtItsOwnPlace) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float pow, dim; // the shake going on
        glm::vec3 player;
        int requestPow, requestDim;
    };
    // A NaN or infinite coordinate makes the distance from the player to itself NaN instead of 0,
    // as infinity minus infinity is NaN. The direct request must end in the same result there too.
    const std::vector<Case> cases = {
        {"a giant's rumble at rest", 0.f, 0.f, {0.f, 0.f, 0.f}, 600, 10},
        {"over a stronger shake", 1.f, 1.f, {12.5f, 3.f, -7.f}, 600, 10},
        {"over a weaker one", 0.1f, 2.f, {-0.f, 0.f, -0.f}, 60, 10},
        {"far out", 0.f, 0.f, {7.5e5f, -20.f, -1.25e6f}, 3, 7},
        {"over an undefined strength", kNaN, 0.f, {1.f, 2.f, 3.f}, 600, 10},
        {"no strength asked", 0.f, 0.f, {1.f, 2.f, 3.f}, 0, 10},
        {"a strength below none", 0.f, 0.f, {1.f, 2.f, 3.f}, -5, 10},
        {"a player at no place", 0.f, 0.f, {kNaN, 0.f, 0.f}, 600, 10},
        {"a player endlessly far", 0.5f, 1.f, {0.f, -kInf, 0.f}, 600, 10},
    };
    // Compares the bytes, because == would call two equal NaNs different and 0 and -0 the same.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        ThirdPersonCamera* camera = Rig();
        // No frame runs between this and the two requests, so neither the tank's step nor the
        // decay can change what they start from.
        tank()->t->SetPosition(c.player);
        camera->shakePow = c.pow;
        camera->shakeDim = c.dim;
        camera->SetSplashShake(Player(), c.requestPow, c.requestDim);
        const float wantPow = camera->shakePow, wantDim = camera->shakeDim;
        // Puts the starting shake back, otherwise the second request would compete with the result
        // of the first.
        camera->shakePow = c.pow;
        camera->shakeDim = c.dim;
        game::bug::ShakeAtPlayer(c.requestPow, c.requestDim);
        EXPECT_TRUE(same(camera->shakePow, wantPow)) << camera->shakePow << " instead of " << wantPow;
        EXPECT_TRUE(same(camera->shakeDim, wantDim)) << camera->shakeDim << " instead of " << wantDim;
    }
}

TEST_F(ShakeTest, TheHolderJittersWithinTheFadingStrengthUntilItIsGone) {
    ThirdPersonCamera* camera = Rig();
    camera->SetShake(1.f, 1.f); // the tank's shot: strength 1 fading over 1 s
    bool hasMoved = false;
    for (int frame = 1; frame < 60; ++frame) {
        Frames(1);
        const glm::vec3 p = Holder();
        const float reach = camera->shakePow;
        // The strength falls evenly, to 0.5 at frame 30. It is read after the frame, so the offset
        // must fit the already lowered value on each axis.
        EXPECT_NEAR(reach, 1.f - static_cast<float>(frame) / 60.f, 1e-4f);
        EXPECT_LE(std::abs(p.x), reach);
        EXPECT_LE(std::abs(p.y), reach);
        EXPECT_LE(std::abs(p.z), reach);
        // A holder that never moved would pass the bounds above, so at least one offset from zero
        // is required.
        hasMoved = hasMoved || p != glm::vec3(0.f);
    }
    EXPECT_TRUE(hasMoved);
    // Frame 60 uses up the second, and one more absorbs any rounding left over. The strength must
    // then be exactly 0, not slightly below it.
    Frames(2);
    EXPECT_EQ(camera->shakePow, 0.f);
    EXPECT_EQ(Holder(), glm::vec3(0.f));
}

TEST_F(ShakeTest, AnUndefinedStrengthLeavesTheHolderInPlaceUntilANewRequest) {
    ThirdPersonCamera* camera = Rig();
    camera->SetShake(0.5f, 1.f);
    Frames(1);
    const glm::vec3 held = Holder();
    // No decay time and a frame of no time, without the game being paused: 0 / 0.
    camera->shakeDim = 0.f;
    Clock::SetTimeScale(0.f);
    Frames(3);
    EXPECT_TRUE(std::isnan(camera->shakePow));
    // A NaN written into the position would fail this comparison, so the holder must be left alone
    // while the strength is undefined.
    EXPECT_EQ(Holder(), held);

    Clock::SetTimeScale(1.f);
    camera->SetShake(0.2f, 1.f);
    EXPECT_FLOAT_EQ(camera->shakePow, 0.2f);
    Frames(1);
    EXPECT_LE(std::abs(Holder().x), 0.2f);
}

TEST_F(ShakeTest, WhilePausedTheHolderStaysWhereItWas) {
    ThirdPersonCamera* camera = Rig();
    camera->SetShake(1.f, 10.f);
    Frames(1);
    ASSERT_TRUE(manager->Pause(true));
    const glm::vec3 held = Holder();
    // Without the pause, 30 frames of a 10 s decay would take 0.05 off this strength, so the exact
    // comparison below would fail.
    const float strength = camera->shakePow;
    Frames(30);
    EXPECT_EQ(Holder(), held);
    EXPECT_EQ(camera->shakePow, strength);
}

TEST_F(ShakeTest, EveryHitOnThePlayerShakesAndVibratesWhenAllowed) {
    for (bool vibrate : {true, false}) {
        SCOPED_TRACE(vibrate ? "vibration on" : "vibration off");
        Restart();
        ThirdPersonCamera* camera = Rig();
        game::Option::vibrateEnabled = vibrate;
        // Only the difference is checked, as the counter may already hold earlier requests.
        const int before = engine::Services::VibrationRequests();
        hull()->Damaged(nullptr, 10.f, {}, {}, {}, false);
        // 1.25 is 100 / 80 at no distance, and it is expected with vibration switched off as well.
        EXPECT_FLOAT_EQ(camera->shakePow, 1.25f);
        EXPECT_EQ(camera->shakeDim, 1.f);
        EXPECT_EQ(engine::Services::VibrationRequests() - before, vibrate ? 1 : 0);
        EXPECT_FLOAT_EQ(hull()->curHp, 90.f);
    }
}

TEST_F(ShakeTest, TheWreckKeepsAFaintShakeGoing) {
    ThirdPersonCamera* camera = Rig();
    hull()->Damaged(nullptr, 500.f, {}, {}, {}, false);
    // 1200 frames are 20 s. One frame of a 10 s decay is 1/600, far above the tolerance below, so
    // the strength must be read just after its renewal to match.
    Frames(20 * 60);
    // The death's own shake (strength 2 over 1 s) has long gone; the wreck's is renewed every late
    // step, after each frame's decay.
    EXPECT_NEAR(camera->shakePow, 1.f / 6.f, 1e-5f);
    EXPECT_EQ(camera->shakeDim, 10.f);
}

} // namespace
