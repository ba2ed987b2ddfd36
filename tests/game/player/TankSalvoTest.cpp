/*
 * Checks when the tank launches its missiles, from which point, and what holds them back. Launches
 * are counted by finding clones of a plain named template in the world, so no flight has to be
 * followed. Level prepares the scene but leaves the first frame to the test, because the first
 * salvo already leaves in that frame and settings such as stopMissile must be in place before it.
 * The tests then step frames of 1/60 s and compare the launches with the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "game/core/pools/PoolManager.h"
#include "tests/game/player/TankFixture.h"

using engine::Clock;
using engine::World;
using game::Manager;

namespace {

// Salvos with a stand-in missile template, so that every launch leaves an object behind where it
// started. One creature hovers high above the tank, off the level gun's line, as the only target.
class TankSalvoTest : public test::TankFixture {
protected:
    void SetUp() override {
        TankFixture::SetUp();
        WriteTemplate("Test Missile", R"({ "name": "Test Missile" })");
    }
    // The level up to (not including) its first frame, with its target when asked for.
    void Level(bool withTarget = true) {
        FlatGround();
        manager = MakeManager(SceneType::Game);
        Manager::pool->missile.name = "Test Missile";
        // Changing the name alone would not help if the pool already held a template object, so
        // that one is dropped too.
        Manager::pool->missile.go.reset();
        if (withTarget) target = Enemy({0.f, 300.f, 0.f});
    }
    // Keeps the order in which the world lists its objects; the tests read index 0 as the first
    // launch and index 1 as the second.
    static std::vector<engine::Object*> Launched() {
        std::vector<engine::Object*> out;
        for (engine::Object* o : World::AllObjects())
            if (o->Name() == "Test Missile(Clone)") out.push_back(o);
        return out;
    }
    game::Entity* target = nullptr;
};

TEST_F(TankSalvoTest, TheFirstSalvoLeavesAtTheFirstLateStepThenOneEvery8Seconds) {
    Level();
    Frames(1);
    EXPECT_EQ(Launched().size(), 1u);
    EXPECT_EQ(tank()->missileDelay, 8.f);
    const double first = tank()->missileTime;
    // The limit is 20 s of frames. If no second salvo comes, the run still ends and the upper
    // bound below fails.
    World::RunUntil([] { return Launched().size() == 2; }, 20 * 60);
    EXPECT_GT(Clock::Time() - first, 8.0);
    EXPECT_LE(Clock::Time() - first, 8.0 + 1.0 / 60.0 + 1e-6);
    World::RunUntil([] { return Launched().size() == 3; }, 20 * 60);
    EXPECT_NEAR(Clock::Time() - first, 16.0, 2.0 / 60.0 + 1e-6)
        << "each wait ends at the first frame past 8 s";
}

TEST_F(TankSalvoTest, TheLaunchPointsTakeTurnsAQuarterSecondApart) {
    game::Tank::levelDamage = 4; // two missiles a salvo
    Level();
    Frames(1);
    ASSERT_EQ(Launched().size(), 1u);
    EXPECT_EQ(Launched()[0]->GetNode().Position(), tank()->missilePoint[0]->Position());
    // 14 frames are 0.233 s, still short of the 0.25 s gap; the fifteenth reaches it.
    Frames(14);
    EXPECT_EQ(Launched().size(), 1u);
    Frames(1);
    ASSERT_EQ(Launched().size(), 2u) << "the next one 0.25 s later";
    EXPECT_EQ(Launched()[1]->GetNode().Position(), tank()->missilePoint[1]->Position());
    EXPECT_EQ(tank()->lastMissileTarget.Get(), target);
}

TEST_F(TankSalvoTest, HeldBackOrWithoutATargetSalvosKeepTheirRhythmButLaunchNothing) {
    struct Case {
        const char* what;
        bool withTarget;
        bool stopMissile;
    };
    for (const Case& c : {Case{"held back", true, true}, Case{"no target", false, false}}) {
        SCOPED_TRACE(c.what);
        Restart();
        Level(c.withTarget);
        game::Tank* t = tank();
        t->stopMissile = c.stopMissile;
        Frames(1);
        EXPECT_EQ(t->missilePointIndex, 1) << "the step still moves on to the next launch point";
        // One full wait and a frame to spare, so a second step has taken place. The index went
        // from 0 to 1 and is now back at 0, so the launch points wrap around after two.
        Frames(8 * 60 + 1);
        EXPECT_EQ(t->missilePointIndex, 0);
        EXPECT_TRUE(Launched().empty());
        t->stopMissile = false;
        if (!c.withTarget) target = Enemy({0.f, 300.f, 0.f});
        World::RunUntil([] { return !Launched().empty(); }, 9 * 60);
        // The first step fell in the first frame, hence the 1/60 taken off. The third comes two
        // waits later, at about 16 s; a salvo let go as soon as the hold ended would have left
        // near 8 s.
        EXPECT_NEAR(Clock::Time() - 1.0 / 60.0, 16.0, 2.0 / 60.0 + 1e-6) << "the rhythm was kept";
    }
}

TEST_F(TankSalvoTest, SalvosGoOnAfterTheLevelHasEnded) {
    Level();
    Frames(1);
    Manager::OnLevelComplete();
    ASSERT_FALSE(manager->CanControl());
    // The first salvo left before the level ended, and this span holds exactly one more wait of 8
    // s, so the second launch can only have come afterwards.
    Frames(8 * 60 + 2);
    EXPECT_EQ(Launched().size(), 2u);
}

} // namespace
