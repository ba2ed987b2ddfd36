#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "tests/game/player/TankFixture.h"

namespace {

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class TurretAimTest : public test::TankFixture {};

struct TurretPose {
    glm::vec3 localPosition;
    glm::quat localRotation;
    glm::vec3 forward;
};

TurretPose Read(const engine::Node& turret) {
    return {turret.LocalPosition(), turret.LocalRotation(), turret.Forward()};
}

// The turret turns towards the aim and is drawn back from its mount along its new forward: written
// in one go, the pose must be the one a turn followed by a pull-back leaves, to the bit, while the
// turret swings, while it recoils and once it is on the aim; a mount under the turret itself moves
// with the turn, and the pull-back must then be read after it.
TEST_F(TurretAimTest, OneWriteLeavesThePoseOfTurningThenPullingBack) {
    struct Case {
        const char* name;
        glm::vec3 aimOffset;
        float recoil;
        bool isMountUnderTurret;
    };
    const Case cases[] = {
        {"swinging to the side", {80.f, 3.f, 20.f}, 0.f, false},
        {"swinging while recoiling", {-60.f, -4.f, 35.f}, 0.7f, false},
        {"behind, recoiling", {5.f, 1.f, -90.f}, 1.f, false},
        {"a mount under the turret", {-60.f, -4.f, 35.f}, 0.7f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        StartParked();
        game::Tank* tank = this->tank();
        ASSERT_NE(tank, nullptr);
        engine::Node* turret = tank->head.Get();
        engine::Node* mount = tank->joint.Get();
        ASSERT_NE(turret, nullptr);
        ASSERT_NE(mount, nullptr);
        ASSERT_FALSE(mount->IsChildOf(turret)) << "the shipped tank's mount is on the hull";
        if (c.isMountUnderTurret) {
            mount->SetParent(turret);
            // Off the turret's pivot, so that the turn carries it along.
            mount->SetLocalPosition({0.3f, 0.5f, 1.f});
        }
        const float dt = engine::Clock::DeltaTime();
        for (int frame = 0; frame < 150; ++frame) {
            tank->targetPos = tank->t->Position() + c.aimOffset;
            tank->headPullbackMag = frame % 10 == 0 ? c.recoil : tank->headPullbackMag;
            const TurretPose before = Read(*turret);
            const float pull = tank->headPullbackMag;

            // The long form: turn, read the forward back, pull back from the mount.
            const glm::vec3 aim = tank->targetPos - tank->t->Position();
            turret->SetRotation(engine::math::RotateTowards(
                turret->Rotation(), engine::math::LookRotation(aim, {0.f, 1.f, 0.f}), dt * tank->GetTurretRotSpeed()));
            turret->SetPosition(mount->Position() - turret->Forward() * pull);
            const TurretPose want = Read(*turret);

            turret->SetLocalPositionAndRotation(before.localPosition, before.localRotation);
            tank->Aim();
            const TurretPose got = Read(*turret);
            ASSERT_TRUE(SameBits(want.localPosition, got.localPosition)) << "frame " << frame;
            ASSERT_TRUE(SameBits(want.localRotation, got.localRotation)) << "frame " << frame;
            ASSERT_TRUE(SameBits(want.forward, got.forward)) << "frame " << frame;
        }
        // The turret came round to the aim.
        EXPECT_LT(engine::math::Angle(turret->Forward(), tank->targetPos - tank->t->Position()), 1.f);
    }
}

} // namespace
