/*
 * Drives the tank with scripted keys and mouse movement and measures its speed, heading, height
 * and tilt over counted frames. A direction key reaches the hull in two steps: the camera writes
 * movingDirection relative to the view, and the tank's next step turns the hull towards it. The
 * tank moves along the hull, not along the wanted heading, at moveSpeedManaged, which climbs
 * towards GetMoveSpeed() and falls under the brake or after death. Tests that need ground create
 * it before StartLevel(), whose first frame runs the start-up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/input/InputScript.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "tests/game/player/TankFixture.h"

using engine::Clock;
using engine::InputScript;
using engine::Key;
using engine::World;
using game::Manager;

namespace {

class TankDriveTest : public test::TankFixture {
protected:
    // Degrees between two flat directions.
    static float Degrees(glm::vec3 a, glm::vec3 b) { return engine::math::Angle(a, b); }

    // Ground rising to +x: y = x / 5, wide enough for every test here.
    static void Slope() {
        // A single tilted square of 1000 by 1000 units seen from above, made of two triangles that
        // share the diagonal from corner 0 to corner 2. At x = 500 the height is 100.
        engine::Object* o = World::CreateObject("Slope");
        o->SetLayer(engine::Layers::NameToLayer("Ground"));
        o->AddComponent<engine::MeshCollider>(std::vector<glm::vec3>{{-500.f, -100.f, -500.f},
                                                                     {500.f, 100.f, -500.f},
                                                                     {500.f, 100.f, 500.f},
                                                                     {-500.f, -100.f, 500.f}},
                                              std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
    }
};

TEST_F(TankDriveTest, StartsRegisteredAtFullSpeedAndDrivesAlongItsHull) {
    FlatGround();
    game::Tank* t = StartLevel();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(manager->user.Get(), hull());
    EXPECT_EQ(manager->entity[0].Get(), hull()) << "the tank registers itself before its first frame";
    // The tank starts at full speed without a run-up, which is why one second below covers the
    // whole of GetMoveSpeed().
    EXPECT_FLOAT_EQ(t->moveSpeedManaged, t->GetMoveSpeed());
    EXPECT_LT(Degrees(HullForward(), ViewForward()), 0.01f) << "the hull starts facing the camera's view";

    const glm::vec3 from = t->t->Position();
    Frames(60);
    const glm::vec3 moved = t->t->Position() - from;
    EXPECT_NEAR(glm::length(moved), t->GetMoveSpeed(), 0.01f) << "one second at full speed";
    EXPECT_LT(Degrees(moved, HullForward()), 0.01f);
    EXPECT_NEAR(t->t->Position().y, 0.f, 1e-4f);
}

TEST_F(TankDriveTest, UpgradedSpeedAndDefenceTakeHoldWhenTheTankStarts) {
    // The levels are static and must be set before StartLevel(), because the start copies their
    // effect into moveSpeedManaged and the hull's defence.
    game::Tank::levelSpeed = 40;
    game::Tank::levelDefence = 9;
    game::Tank* t = StartLevel();
    EXPECT_FLOAT_EQ(t->GetMoveSpeed(), t->moveSpeed * 1.4f);
    EXPECT_FLOAT_EQ(t->GetBodyRotSpeed(), t->bodySpeed * 1.8f);
    EXPECT_FLOAT_EQ(t->moveSpeedManaged, t->moveSpeed * 1.4f);
    EXPECT_FLOAT_EQ(hull()->defence, 18.f);
    EXPECT_FLOAT_EQ(t->GetAntiMissileRange(), 149.f);
    EXPECT_EQ(t->GetAntiMissileCount(), 2);
    // The count follows the static level at the time of the call, so the running tank shows the
    // change at once. The second one comes between levels 8 and 9.
    game::Tank::levelDefence = 8;
    EXPECT_EQ(t->GetAntiMissileCount(), 1);
}

TEST_F(TankDriveTest, TheBrakeStopsTheTankAndItsReleaseBringsBackFullSpeedWithoutTurning) {
    FlatGround();
    game::Tank* t = StartLevel();
    const float full = t->GetMoveSpeed();
    const glm::vec3 heading = HullForward();

    // Left Shift brakes; D would turn the tank, but a braking tank does not turn.
    InputScript::PressKey(Key::LeftShift);
    InputScript::PressKey(Key::D);
    // The comparison with exactly 0 relies on the last braking step stopping at 0 instead of
    // passing it.
    const bool stopped = World::RunUntil([t] { return t->moveSpeedManaged == 0.f; }, 600);
    const double stopTime = Clock::Time();
    ASSERT_TRUE(stopped);
    // The expected time is the start-up frame plus the braking: a full speed of 12 would take 12 /
    // 5 = 2.4 s. Three frames of slack cover the delay of the key.
    EXPECT_NEAR(stopTime, 1.0 / 60.0 + full / 5.f, 3.0 / 60.0) << "braking takes 5 units per second off";
    EXPECT_TRUE(t->isHalt);
    EXPECT_EQ(hull()->movingDirection, glm::vec3(0.f)) << "braking clears the wanted heading";
    EXPECT_LT(Degrees(HullForward(), heading), 0.01f);

    // D goes first, so that no direction key is down once the brake lets go. Otherwise the hull
    // would turn and the last check would fail.
    InputScript::ReleaseKey(Key::D);
    InputScript::ReleaseKey(Key::LeftShift);
    // Here too the speed must land exactly on its limit. Regaining 12 at 2 units per second would
    // take 6 s.
    ASSERT_TRUE(World::RunUntil([t, full] { return t->moveSpeedManaged == full; }, 1200));
    EXPECT_NEAR(Clock::Time() - stopTime, full / 2.f, 3.0 / 60.0) << "and gains 2 units per second";
    EXPECT_LT(Degrees(HullForward(), heading), 0.01f) << "no heading is wanted until a key gives one";
}

TEST_F(TankDriveTest, SpeedFollowsTheBrakeTheLevelEndAndTheHullsDeath) {
    struct Case {
        const char* what;
        std::function<void(Manager&, game::Tank&)> setup;
        float startSpeed;
        float speedAfterOneSecond;
    };
    // With the brake ignored the speed rises from 0 by the usual 2 in one second. A dead tank
    // loses 1 per second, from 12 to 11, where a live one braking at 5 per second would be down to
    // 7.
    const std::vector<Case> cases = {
        {"the level has ended: the brake is ignored",
         [](Manager& m, game::Tank& t) {
             m.hasEnded = true;
             t.isHalt = true;
         },
         0.f, 2.f},
        {"a dead tank rolls to a stop slowly",
         [](Manager&, game::Tank& t) { t.entity->Damaged(nullptr, 500.f, {}, {}, {}, false); }, 12.f, 11.f},
        {"a dead tank does not brake harder",
         [](Manager&, game::Tank& t) {
             t.isHalt = true;
             t.entity->Damaged(nullptr, 500.f, {}, {}, {}, false);
         },
         12.f, 11.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        FlatGround();
        game::Tank* t = StartLevel();
        c.setup(*manager, *t);
        // Set after the setup, so that each case starts from the speed in its table row whatever
        // the setup did to it.
        t->moveSpeedManaged = c.startSpeed;
        Frames(60);
        EXPECT_NEAR(t->moveSpeedManaged, c.speedAfterOneSecond, 1e-3f);
    }
}

TEST_F(TankDriveTest, WASDSetTheHeadingRelativeToTheView) {
    using Expect = std::function<glm::vec3(glm::vec3 forward, glm::vec3 right)>;
    struct Case {
        const char* what;
        std::vector<Key> keys;
        Expect heading;
    };
    // A unit heading of its own, planted before the keys, so a case that should keep the last
    // heading can be told from one that writes a new one.
    const glm::vec3 earlier = glm::normalize(glm::vec3(0.3f, 0.f, -0.7f));
    const std::vector<Case> cases = {
        {"W", {Key::W}, [](glm::vec3 f, glm::vec3) { return f; }},
        {"S", {Key::S}, [](glm::vec3 f, glm::vec3) { return -f; }},
        {"D", {Key::D}, [](glm::vec3, glm::vec3 r) { return r; }},
        {"A", {Key::A}, [](glm::vec3, glm::vec3 r) { return -r; }},
        {"W and D: halfway with a level view",
         {Key::W, Key::D},
         [](glm::vec3 f, glm::vec3 r) { return glm::normalize(f + r); }},
        {"W and S cancel: the last heading stays",
         {Key::W, Key::S},
         [earlier](glm::vec3, glm::vec3) { return earlier; }},
        {"no key: the last heading stays", {}, [earlier](glm::vec3, glm::vec3) { return earlier; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        FlatGround();
        StartLevel();
        // Turn the view away from the hull first, so that the heading plainly follows the view.
        InputScript::MoveMouseBy({300.f, 0.f});
        // The mouse movement gets a frame of its own, so the keys are pressed against a view that
        // has already turned.
        Frames(1);
        hull()->movingDirection = earlier;
        for (Key k : c.keys)
            InputScript::PressKey(k);
        Frames(1);
        // The view's axes are read after the frame, so they match the view from which the heading
        // was made.
        const glm::vec3 wanted = c.heading(ViewForward(), ViewRight());
        EXPECT_LT(Degrees(hull()->movingDirection, wanted), 0.01f);
        EXPECT_EQ(hull()->movingDirection.y, 0.f);
    }
}

TEST_F(TankDriveTest, TheHullTurnsTowardsTheHeadingAtItsTurnRateAndStopsThere) {
    FlatGround();
    game::Tank* t = StartLevel();
    const glm::vec3 start = HullForward();
    const glm::vec3 right = ViewRight();
    InputScript::PressKey(Key::D);
    // 31 frames hold 30 frames of turning: at 70 degrees per second that is 35 degrees.
    Frames(31);
    // The camera writes the heading after the tank has stepped, so the turn starts a frame later.
    EXPECT_NEAR(Degrees(HullForward(), start), t->bodySpeed * 30.f / 60.f, 0.05f);
    // 90 degrees take about 1.3 s, or 78 frames. The 151 run by now leave plenty of time for an
    // overshoot to show.
    Frames(120);
    EXPECT_LT(Degrees(HullForward(), right), 0.01f) << "90 degrees at 70 per second, then it holds";
    const glm::vec3 before = t->t->Position();
    Frames(10);
    EXPECT_LT(Degrees(t->t->Position() - before, right), 0.01f) << "and drives that way";
}

TEST_F(TankDriveTest, AZeroHeadingKeepsTheHullsHeading) {
    FlatGround();
    StartLevel();
    // A zero vector has no direction to turn to, so the hull must hold its heading instead of
    // turning towards some default.
    hull()->movingDirection = glm::vec3(0.f);
    const glm::vec3 heading = HullForward();
    InputScript::MoveMouseBy({400.f, 0.f}); // the view turns; the hull does not follow by itself
    Frames(120);
    EXPECT_LT(Degrees(HullForward(), heading), 0.01f);
}

TEST_F(TankDriveTest, FollowsTheGroundAndTiltsOntoTheSlope) {
    Slope();
    game::Tank* t = StartLevel();
    // The upward normal of y = x / 5: each unit up the rise leans it back by a fifth.
    const glm::vec3 normal = glm::normalize(glm::vec3(-1.f, 5.f, 0.f));
    float lastAngle = engine::math::Angle(t->body->Up(), normal);
    // Each round is 20 frames, a third of a second, so the three cover one second of driving.
    for (int second = 0; second < 3; ++second) {
        Frames(20);
        const glm::vec3 p = t->t->Position();
        EXPECT_NEAR(p.y, p.x / 5.f, 1e-3f) << "the root stands on the slope";
        const float angle = engine::math::Angle(t->body->Up(), normal);
        // The angle is compared with the round before, so the tilt has to close in steadily. The
        // small margin allows for rounding.
        EXPECT_LT(angle, lastAngle + 1e-3f) << "the hull settles onto the slope";
        lastAngle = angle;
    }
    // The heading turn levels the hull a little every frame and the tilt brings it back: it rides
    // within a degree of the slope.
    EXPECT_LT(lastAngle, 1.f);
}

TEST_F(TankDriveTest, WithoutGroundTheHeightAndTiltStay) {
    game::Tank* t = StartLevel();
    // No ground was created, so a tank that fell or snapped to height 0 would show up here.
    t->t->SetPosition({0.f, 3.f, 0.f});
    Frames(30);
    EXPECT_FLOAT_EQ(t->t->Position().y, 3.f);
    EXPECT_LT(engine::math::Angle(t->body->Up(), glm::vec3(0.f, 1.f, 0.f)), 1e-3f);
}

TEST_F(TankDriveTest, WhilePausedOnlyTheHullDisplayIsRefreshed) {
    FlatGround();
    game::Tank* t = StartLevel();
    ASSERT_TRUE(manager->Pause(true));
    const glm::vec3 at = t->t->Position();
    const glm::vec4 before = t->hpHudMat[0]->GetColor("_Color");
    // Written directly instead of through Damaged(), so that nothing but the display's own refresh
    // can bring about the colour change.
    hull()->curHp = 50.f;
    Frames(30);
    EXPECT_EQ(t->t->Position(), at);
    const glm::vec4 after = t->hpHudMat[0]->GetColor("_Color");
    // Some green must be there beforehand, or the zero expected next would prove no change.
    EXPECT_GT(before.g, 0.f);
    EXPECT_EQ(after.g, 0.f) << "the front part turns red below 70";
    Frames(30);
    EXPECT_EQ(t->hpHudMat[0]->GetColor("_Color"), after) << "its pulse stands still with the clock";
}

TEST_F(TankDriveTest, TheBrakeLightsShineExactlyWhileALiveTankBrakes) {
    FlatGround();
    game::Tank* t = StartLevel();
    // lit and dark are not opposites: each needs all the flares to agree, so a half-lit set fails
    // both.
    auto lit = [t] {
        for (const auto& flare : t->machineFlare)
            if (!flare->ActiveSelf()) return false;
        return true;
    };
    auto dark = [t] {
        for (const auto& flare : t->machineFlare)
            if (flare->ActiveSelf()) return false;
        return true;
    };
    // With no flares both lambdas would return true and the checks below would prove nothing.
    ASSERT_FALSE(t->machineFlare.empty());
    Frames(1);
    EXPECT_TRUE(dark());
    InputScript::PressKey(Key::LeftShift);
    Frames(2);
    EXPECT_TRUE(lit());
    // Destroyed while braking: the lights go out with it.
    hull()->Damaged(nullptr, 500.f, {}, {}, {}, false);
    Frames(1);
    EXPECT_TRUE(dark());
}

} // namespace
