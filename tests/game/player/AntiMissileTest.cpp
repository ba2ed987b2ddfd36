/*
 * Checks how the tank's turrets claim incoming missiles, hold them for a second and destroy them,
 * and what makes them refuse or lose one. After Level() has built the scene, a test places a
 * missile at a chosen offset and steps the world until isBeingLockedOn is raised on it. The
 * turret's isLockedOn, startTime and line then tell how the hold goes on. Missiles are kept in a
 * Ref, which turns false once the missile is destroyed, where a plain pointer would dangle.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/LineRenderer.h"
#include "game/player/AntiMissile.h"
#include "game/player/Missile.h"
#include "tests/game/player/MissileFixture.h"

using engine::Clock;
using engine::World;
using game::Missile;

namespace {

class AntiMissileTest : public test::MissileFixture {};

TEST_F(AntiMissileTest, TheDefenceUpgradeSetsHowManyTurretsAndHowFarTheyReach) {
    struct Case {
        int levelDefence;
        size_t turrets;
        float range;
    };
    // The range is 140 plus the level, so 40 gives 180. The pairs 8 and 9 sit on either side of
    // the step to a second turret.
    for (const Case& c : {Case{0, 1, 140.f}, Case{8, 1, 148.f}, Case{9, 2, 149.f}, Case{40, 5, 180.f}}) {
        SCOPED_TRACE(c.levelDefence);
        Restart();
        // Set between Restart and Level, so that the turrets are built with this level in force.
        game::Tank::levelDefence = c.levelDefence;
        Level();
        ASSERT_EQ(Turrets().size(), c.turrets);
        for (game::AntiMissile* turret : Turrets()) {
            EXPECT_FLOAT_EQ(turret->range, c.range);
            EXPECT_FLOAT_EQ(turret->interval, 1.f);
            EXPECT_EQ(turret->t->Parent(), tank()->antiMissileHolder.Get());
            EXPECT_EQ(turret->t->LocalPosition(), glm::vec3(0.f));
        }
    }
}

TEST_F(AntiMissileTest, OneTurretTakesTwoMissilesInTurnNearestFirstEachASecondAfterItsClaim) {
    Level();
    const engine::Ref<Missile> nearer(Hanging({0.f, 10.f, 60.f}));
    const engine::Ref<Missile> farther(Hanging({0.f, 10.f, 90.f}));
    game::AntiMissile* turret = Turret();
    World::RunUntil([&] { return nearer->isBeingLockedOn; }, 10);
    ASSERT_TRUE(nearer->isBeingLockedOn);
    EXPECT_FALSE(farther->isBeingLockedOn);
    const double claimed = turret->startTime;
    EXPECT_TRUE(turret->line->Enabled()) << "the beam shows while it holds the missile";

    World::RunUntil([&] { return !nearer; }, 90);
    ASSERT_FALSE(nearer);
    // The hold must exceed the interval of one second. As time moves in frames of 1/60 second, the
    // end may come up to a frame late, and the extra half frame absorbs rounding.
    EXPECT_GT(Clock::Time() - claimed, 1.0);
    EXPECT_LE(Clock::Time() - claimed, 1.0 + 1.5 / 60.0);
    EXPECT_FALSE(farther->isBeingLockedOn) << "one missile a turret";
    EXPECT_EQ(Explosions(), 1);

    World::RunUntil([&] { return farther->isBeingLockedOn; }, 10);
    EXPECT_TRUE(farther->isBeingLockedOn) << "at the next search";
    World::RunUntil([&] { return !farther; }, 90);
    EXPECT_FALSE(farther);
    EXPECT_FLOAT_EQ(hull()->curHp, 100.f) << "defused missiles hurt nobody";
    // One more frame lets the turret notice that its missile is gone and switch the beam off.
    Frames(1);
    EXPECT_FALSE(turret->line->Enabled());
}

TEST_F(AntiMissileTest, AMissileBehindARidgeIsTakenOnlyOnceTheRidgeNoLongerLiesBetween) {
    Level();
    const engine::Ref<Missile> missile(Hanging({0.f, 3.f, 60.f}));
    engine::Object* ridge = World::CreateObject("Ridge");
    ridge->SetLayer(engine::Layers::NameToLayer("Ground"));
    // The box is 10 units high and centred 5 above the tank, so it reaches from 0 to 10 and stands
    // halfway to a missile only 3 units up.
    ridge->GetNode().SetPosition(tank()->t->Position() + glm::vec3(0.f, 5.f, 30.f));
    ridge->AddComponent<engine::BoxCollider>(glm::vec3(40.f, 10.f, 2.f));
    Frames(30);
    ASSERT_TRUE(missile);
    EXPECT_FALSE(missile->isBeingLockedOn);
    World::Destroy(ridge);
    // Several frames are allowed because the turret looks for missiles at intervals, not
    // necessarily on the very next frame.
    Frames(7);
    EXPECT_TRUE(missile->isBeingLockedOn);
}

TEST_F(AntiMissileTest, MissilesOfTheTankItselfOrAimedAtOthersAreNeverTaken) {
    Level();
    game::Entity* other = Enemy(tank()->t->Position() + glm::vec3(0.f, 40.f, 500.f));
    const glm::vec3 near = tank()->t->Position() + glm::vec3(0.f, 10.f, 50.f);
    const engine::Ref<Missile> own(Launch(hull(), other, near, {0.f, 0.f, 1.f}, true, 4));
    const engine::Ref<Missile> elsewhere(Launch(Launcher(near + glm::vec3(0.f, 40.f, 0.f)), other,
                                                near + glm::vec3(5.f, 0.f, 0.f), {0.f, 0.f, 1.f}, false));
    // With no speed both stay about 50 units away, well in reach, so only their owner or their
    // target can be the reason they are left alone.
    own->speed = 0;
    elsewhere->speed = 0;
    Frames(90);
    EXPECT_FALSE(own->isBeingLockedOn);
    EXPECT_FALSE(elsewhere->isBeingLockedOn);
}

TEST_F(AntiMissileTest, AMissileLostDuringTheHoldIsNeverTakenAgain) {
    Level();
    const engine::Ref<Missile> missile(Hanging({0.f, 10.f, 60.f}));
    game::AntiMissile* turret = Turret();
    World::RunUntil([&] { return missile->isBeingLockedOn; }, 10);
    ASSERT_TRUE(turret->isLockedOn);
    const glm::vec3 inReach = missile->t->Position();
    // 400 units lies beyond even the longest range in the upgrade test, so the hold has to break
    // on the next frame.
    missile->t->SetPosition(tank()->t->Position() + glm::vec3(0.f, 10.f, 400.f));
    Frames(1);
    EXPECT_FALSE(turret->isLockedOn);
    EXPECT_FALSE(turret->line->Enabled());
    // Put back exactly where it was claimed, so reach cannot explain why it is left alone. The 150
    // frames would cover the one-second hold twice over.
    missile->t->SetPosition(inReach);
    Frames(150);
    EXPECT_TRUE(missile) << "never defused";
    EXPECT_FALSE(turret->isLockedOn);
}

TEST_F(AntiMissileTest, AfterTheTanksDeathNoMissileIsTakenAndTheBeamsGoOut) {
    Level();
    const engine::Ref<Missile> missile(Hanging({0.f, 10.f, 60.f}));
    game::AntiMissile* turret = Turret();
    World::RunUntil([&] { return missile->isBeingLockedOn; }, 10);
    // The tank dies while the hold is still running. The 120 frames are twice the hold time, so a
    // turret that carried on would have destroyed the missile by then.
    hull()->Damaged(nullptr, 1000.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    ASSERT_FALSE(hull()->isAlive);
    Frames(120);
    EXPECT_TRUE(missile);
    EXPECT_FALSE(turret->line->Enabled());
}

} // namespace
