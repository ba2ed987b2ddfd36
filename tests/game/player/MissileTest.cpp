/*
 * Flies missiles through a small test level and checks how they steer, blow up, expire and deal
 * damage. A typical test sets up the level, places a launcher and a target, launches one missile,
 * then runs frames or waits for the missile to go before it reads hit points, the blast count and
 * the log. Missiles are mostly held in an engine::Ref, which turns false once the missile has
 * ended, so a test can watch the end without touching a dead object. Level() has to come before
 * units are placed, and tests that loop over cases call Restart() first so that no case inherits
 * units or blasts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "game/player/Missile.h"
#include "game/player/TIEntity.h"
#include "game/player/TIManager.h"
#include "tests/game/player/MissileFixture.h"

using engine::World;
using game::Manager;
using game::Missile;

namespace {

// Points along +z, so a target placed at the same x and y but a larger z is straight ahead at
// launch.
constexpr glm::vec3 kForward(0.f, 0.f, 1.f);
// The shipped missile's damage.
constexpr float kDamage = 30.f;

class MissileTest : public test::MissileFixture {};

TEST_F(MissileTest, ALinedUpDodgeableMissileHardlyTurnsWhileAHomingOneKeepsTurning) {
    struct Case {
        const char* what;
        bool keepTracking;
        // Bounds on the angle between the heading just after the side-step and the heading 60
        // frames later. Seen from the launch point, a shift of 600 at a distance of 1500 is
        // atan(600 / 1500), about 21.8 degrees, so a turn of 20 or more means the missile really
        // followed, while 3.01 allows only a slight drift.
        float minDegrees;
        float maxDegrees;
    };
    for (const Case& c : {Case{"dodgeable", false, 0.f, 3.01f}, Case{"keeps homing", true, 20.f, 180.f}}) {
        SCOPED_TRACE(c.what);
        Restart();
        Level();
        game::Entity* launcher = Launcher({0.f, 40.f, -10.f});
        game::Entity* target = Enemy({0.f, 40.f, 1500.f});
        Missile* missile = Launch(launcher, target, {0.f, 40.f, 0.f}, kForward, c.keepTracking);
        ASSERT_NE(missile, nullptr);
        // The frames below may end the missile, so it is read through a Ref that is checked again
        // after each run of frames.
        const engine::Ref<Missile> ref(missile);
        Frames(1);
        ASSERT_TRUE(ref);
        EXPECT_TRUE(ref->hasLockedOn) << "lined up at the check that runs before its first frame";
        // The target side-steps: the missile has one second to follow.
        target->t->SetPosition({600.f, 40.f, 1500.f});
        // Taken after the target has moved but before another frame runs, so the whole reaction to
        // the side-step is measured.
        const glm::vec3 before = ref->t->Forward();
        Frames(60);
        ASSERT_TRUE(ref);
        const float turned = engine::math::Angle(before, ref->t->Forward());
        EXPECT_GE(turned, c.minDegrees);
        EXPECT_LE(turned, c.maxDegrees);
    }
}

TEST_F(MissileTest, AMissileLaunchedBelowTheGroundBlowsUpInItsFirstFrame) {
    Level();
    game::Entity* target = Enemy({0.f, 40.f, 900.f});
    // The launch height of -1 is already under the ground, while the target is far off at z 900,
    // so the blast can't come from reaching it.
    const engine::Ref<Missile> missile(
        Launch(Launcher({0.f, 30.f, 0.f}), target, {0.f, -1.f, 40.f}, kForward, false));
    ASSERT_TRUE(missile);
    EXPECT_EQ(Explosions(), 0);
    Frames(1);
    EXPECT_FALSE(missile);
    EXPECT_EQ(Explosions(), 1);
    // Only one missile was launched, so every slot must be empty, whichever one it had taken.
    for (const engine::Ref<Missile>& slot : manager->missile)
        EXPECT_FALSE(slot) << "its registry slot is free again";
    EXPECT_FALSE(Logged("Failed to remove the missile")) << "the slot is cleared before the object goes";
}

TEST_F(MissileTest, TheBlastHurtsByLauncherUnlessDefused) {
    // The tank's missile hurts its own target wherever it blows up, even on the ground far short of it;
    // anyone else's hurts only by its splash; a defused one hurts nobody but still shows its blast.
    struct Case {
        const char* what;
        bool isPlayers;
        bool defuse;
        // Hit points expected after the blast: 100 - 30 = 70 for a unit that was hurt, 100 for one
        // that was not.
        float farTargetHp;
        float nearUnitHp;
    };
    const float full = 100.f;
    const float hit = full - kDamage;
    for (const Case& c : {Case{"player's, short of its target", true, false, hit, hit},
                          Case{"pirate's, short of its target", false, false, full, hit},
                          Case{"defused", true, true, full, full}}) {
        SCOPED_TRACE(c.what);
        Restart();
        Level();
        game::Entity* launcher = c.isPlayers ? hull() : Launcher({0.f, 60.f, -200.f});
        // The blast is at z 60 and this unit at z 800, some 740 units away, so a loss here comes
        // from being the missile's target and not from the splash.
        game::Entity* farTarget = Enemy({0.f, 40.f, 800.f}, 2.f, game::Faction::Bug, "Far");
        // Beside the blast, inside the splash radius of both launchers' enemies.
        game::Entity* nearUnit = Enemy({3.f, 1.f, 60.f}, 2.f, game::Faction::Bug, "Near");
        const engine::Ref<Missile> missile(Launch(launcher, farTarget, {0.f, 1.f, 60.f}, kForward, false));
        Frames(1);
        ASSERT_TRUE(missile) << "in flight from before its first frame";
        if (c.defuse)
            missile->AntiExplode();
        else
            missile->Explode();
        // The Ref is empty straight after the call, with no frame in between.
        EXPECT_FALSE(missile);
        EXPECT_EQ(Explosions(), 1);
        EXPECT_FLOAT_EQ(farTarget->curHp, c.farTargetHp);
        EXPECT_FLOAT_EQ(nearUnit->curHp, c.nearUnitHp);
    }
}

TEST_F(MissileTest, ThePlayersMissileThatDivesIntoTheGroundShortOfItsTargetStillHurtsIt) {
    Level();
    game::Entity* target = Enemy({0.f, 40.f, 800.f});
    // It starts 6 above the ground heading straight down, with the target 740 units further on, so
    // it meets the ground long before it could turn and arrive.
    const engine::Ref<Missile> missile(Launch(hull(), target, {0.f, 6.f, 60.f}, {0.f, -1.f, 0.f}, false, 4));
    World::RunUntil([&] { return !missile; }, 60);
    EXPECT_FALSE(missile);
    EXPECT_FLOAT_EQ(target->curHp, 100.f - kDamage);
}

TEST_F(MissileTest, AnExpiredMissileVanishesWithoutABlast) {
    Level();
    // With no target to turn to, it climbs straight up into the empty sky.
    const engine::Ref<Missile> missile(
        Launch(Launcher({0.f, 30.f, 0.f}), nullptr, {0.f, 20.f, 60.f}, {0.f, 1.f, 0.f}, false));
    // Looks at both sides of the deadline at 60 frames a second: 5 frames before the lifetime is
    // up the missile must still fly, and 10 frames later, 5 past it, it must be gone.
    Frames(static_cast<int>(Missile::kLifeTime * 60.f) - 5);
    EXPECT_TRUE(missile);
    Frames(10);
    EXPECT_FALSE(missile);
    EXPECT_EQ(Explosions(), 0);
}

TEST_F(MissileTest, EnemyMissilesWearTheirOwnLookAndASpinningAvoidMarkerTheTanksWearNeither) {
    Level();
    game::Entity* target = Enemy({0.f, 40.f, 900.f});
    const engine::Ref<Missile> enemy(
        Launch(Launcher({0.f, 30.f, 0.f}), hull(), {0.f, 30.f, 60.f}, kForward, false));
    const engine::Ref<Missile> own(Launch(hull(), target, {5.f, 30.f, 60.f}, kForward, true, 4));
    ASSERT_TRUE(enemy && own);
    EXPECT_TRUE(enemy->lookEnemy->ActiveInHierarchy());
    EXPECT_FALSE(enemy->lookMilitary->ActiveInHierarchy());
    EXPECT_TRUE(own->lookMilitary->ActiveInHierarchy());
    EXPECT_FALSE(own->lookEnemy->ActiveInHierarchy());

    // The marker gets a Ref of its own because the missile, and with it the way to reach its
    // indicator, is gone after the blast.
    const engine::Ref<game::TIEntity> marker = enemy->indicator;
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->type, game::TIOnscreenType::Avoid);
    EXPECT_TRUE(marker->GetObject().ActiveInHierarchy());
    EXPECT_EQ(marker->holder.Get(), enemy->t);
    EXPECT_FALSE(own->indicator);

    Frames(1);
    ASSERT_TRUE(enemy);
    enemy->Explode();
    ASSERT_TRUE(marker) << "markers are hidden, never destroyed";
    EXPECT_FALSE(marker->GetObject().ActiveInHierarchy());
    // Hiding the marker isn't enough: the manager's list must have let go of it too, so no slot
    // may still point to it.
    for (const engine::Ref<game::TIEntity>& slot : game::TIManager::list)
        EXPECT_NE(slot.Get(), marker.Get());
}

TEST_F(MissileTest, AMissileWhoseLauncherIsGoneHarmsNobodyAndStillEnds) {
    Level();
    game::Entity* launcher = Launcher({0.f, 30.f, 0.f});
    // It starts 30 units in front of the tank and 2 above its position, heading back at it and
    // slightly down, so the path leads through the tank towards the ground.
    const engine::Ref<Missile> missile(Launch(
        launcher, hull(), tank()->t->Position() + glm::vec3(0.f, 2.f, 30.f), {0.f, -0.1f, -1.f}, false));
    // Done before any frame runs, so the missile flies its whole course without a launcher.
    World::Destroy(&launcher->GetObject());
    World::RunUntil([&] { return !missile; }, 10 * 60);
    EXPECT_FALSE(missile) << "it passes through the tank and ends below the ground";
    EXPECT_FLOAT_EQ(hull()->curHp, 100.f);
    EXPECT_EQ(Explosions(), 1);
}

TEST_F(MissileTest, APirateMissileThatReachesTheTankHurtsIt) {
    Level();
    const glm::vec3 centre = hull()->CenterPosition();
    // The launcher stands 40 units from the tank's centre and the missile starts at 35, already
    // past its launcher and pointing at the tank.
    const engine::Ref<Missile> missile(Launch(Launcher(centre + glm::vec3(0.f, 0.f, 40.f)), hull(),
                                              centre + glm::vec3(0.f, 0.f, 35.f), {0.f, 0.f, -1.f}, false));
    World::RunUntil([&] { return !missile; }, 2 * 60);
    EXPECT_FALSE(missile);
    EXPECT_FLOAT_EQ(hull()->curHp, 100.f - kDamage) << "no defence at upgrade level 0";
}

} // namespace

namespace {

TEST_F(MissileTest, ATurretsDefuseInTheFrameOfTheBlastDoesNothingMore) {
    Level();
    // A plain pointer on purpose: a Ref would read empty right after Explode(), and the second
    // call could not be made. No frame may run between the two calls, because the object lasts
    // only until the end of the frame.
    Missile* missile = Launch(Launcher({0.f, 30.f, 0.f}), hull(), {0.f, 30.f, 80.f}, kForward, false);
    Frames(1);
    missile->Explode();
    // Still in memory until the end of the frame, as a turret's late step may find it.
    missile->AntiExplode();
    // A second pass through the ending would show up as another blast or as a failed removal from
    // the registry.
    EXPECT_EQ(Explosions(), 1);
    EXPECT_FALSE(Logged("Failed to remove the missile"));
}

} // namespace

namespace {

TEST_F(MissileTest, TheTanksOwnSalvoTurnsRoundAndFinishesAUnitBehindIt) {
    Level();
    // Behind the tank, out of the gun's line, with one missile's worth of hit points.
    game::Entity* target = Enemy(tank()->t->Position() - ViewForward() * 80.f + glm::vec3(0.f, 1.f, 0.f));
    target->curHp = kDamage;
    // The test launches nothing itself: with these two fields set, the tank fires on its own as
    // the frames run.
    tank()->stopMissile = false;
    tank()->missileDelay = 0.f;
    World::RunUntil([&] { return target->curHp <= 0.f; }, 10 * 60);
    EXPECT_LE(target->curHp, 0.f);
    // The wait stops as soon as the hit points reach zero, so this counts the blasts up to the
    // kill: a single hit of 30 was enough.
    EXPECT_EQ(Explosions(), 1);
}

} // namespace
