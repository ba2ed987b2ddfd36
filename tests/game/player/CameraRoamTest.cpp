/*
 * Checks the roaming camera, whose pivot leaves the tank and watches it from changing viewpoints.
 * Roaming is entered here through the end of a level, by calling SetRoamCam directly, and from the
 * start of a menu scene. Viewpoints vary within ranges, so the tests check bounds with a small
 * tolerance instead of exact places.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "tests/game/player/TankFixture.h"

using engine::InputScript;
using engine::Key;
using engine::World;
using game::Manager;
using game::ThirdPersonCamera;

namespace {

class CameraRoamTest : public test::TankFixture {
protected:
    // Whether the pivot looks at the point one unit above the turret.
    bool LooksAtTheTank() const {
        const engine::Node* pivot = rig()->parent.Get();
        const glm::vec3 aim = tank()->head->Position() + glm::vec3(0.f, 1.f, 0.f) - pivot->Position();
        return engine::math::Angle(pivot->Forward(), aim) < 0.05f;
    }
    // Leaves the height out, so that the distance of a viewpoint and its lift can be bounded
    // separately.
    static float Flat(glm::vec3 v) { return glm::length(Manager::Vector2D(v)); }
};

TEST_F(CameraRoamTest, TheLevelsEndSendsTheCameraRoamingAroundTheTank) {
    FlatGround();
    StartLevel();
    ThirdPersonCamera* camera = rig();
    Manager::OnLevelComplete();
    ASSERT_TRUE(camera->useRoamCam);
    EXPECT_FALSE(manager->CanControl());
    EXPECT_EQ(camera->parent->Parent(), nullptr) << "the pivot no longer follows the tank";
    EXPECT_EQ(camera->t->LocalPosition(), glm::vec3(0.f)) << "the camera sits on the pivot";

    // The first viewpoint is taken at once: 5 to 14 units out, 4 to 5 up, then 5 to 8 above the ground.
    const glm::vec3 offset = camera->parent->Position() - tank()->t->Position();
    EXPECT_GE(Flat(offset), 5.f - 1e-3f);
    EXPECT_LE(Flat(offset), 14.f + 1e-3f);
    EXPECT_GE(offset.y, 5.f - 1e-3f) << "standing on the ground, 5 to 8 above it";
    EXPECT_LE(offset.y, 8.f + 1e-3f);
    EXPECT_NEAR(glm::length(tank()->targetPos - tank()->t->Position()), 1000.f, 3.1f)
        << "the turret swings to a far point";

    // The number of live routines is compared because a second roaming routine would move the same
    // pivot alongside the first.
    const size_t routines = World::LiveRoutineCount();
    camera->SetRoamCam();
    EXPECT_EQ(World::LiveRoutineCount(), routines) << "a second call starts nothing";

    for (int i = 0; i < 5; ++i) {
        Frames(37);
        EXPECT_TRUE(LooksAtTheTank());
        // The tank keeps driving between hops, so each of the five rounds is allowed 12 units on
        // top of the 14 of a viewpoint: 14 + 60 = 74.
        EXPECT_LE(Flat(camera->parent->Position() - tank()->t->Position()), 14.f + 5.f * 12.f)
            << "it keeps hopping around the tank as the tank drives on";
    }
}

TEST_F(CameraRoamTest, AViewpointOverAHoleLiesAtTheTanksHeightPlusBothLifts) {
    StartLevel();
    // No ground is laid in this test. Both lifts then add up from the tank's own height of 2,
    // which gives 4 + 5 = 9 up to 5 + 8 = 13 above it.
    tank()->t->SetPosition({0.f, 2.f, 0.f});
    rig()->SetRoamCam();
    const float lift = rig()->parent->Position().y - 2.f;
    EXPECT_GE(lift, 4.f + 5.f - 1e-3f);
    EXPECT_LE(lift, 5.f + 8.f + 1e-3f);
}

TEST_F(CameraRoamTest, TheMenuRoamsFromItsFirstFrameAndTakesNoInput) {
    StartLevel(SceneType::Menu);
    ASSERT_TRUE(rig()->useRoamCam);
    // Noted before the key and mouse input, so an unchanged heading after 30 frames shows that
    // neither reached the tank.
    const glm::vec3 heading = hull()->movingDirection;
    InputScript::PressKey(Key::D);
    InputScript::MoveMouseBy({500.f, 0.f});
    Frames(30);
    EXPECT_EQ(hull()->movingDirection, heading);
    EXPECT_TRUE(LooksAtTheTank());
    EXPECT_GT(glm::length(tank()->t->Position()), 1.f) << "the tank drives on under the roaming camera";
}

} // namespace
