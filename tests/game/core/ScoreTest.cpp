/*
 * Checks how kills turn into points. A unit's death queues its class on the manager, and as frames
 * pass the score counter takes classes off the queue one at a time and adds their points. The user
 * must be set before a unit dies, because only deaths of that user's enemies are queued. The table
 * test at the end asks for the points directly and needs no manager.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/ui/Text.h"
#include "game/core/progress/ScoreCounter.h"
#include "game/screens/CanvasPlay.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Clock;
using game::Entity;
using game::EntityClass;
using game::Faction;
using game::Manager;
using game::ScoreCounter;

namespace {

class ScoreTest : public test::GameCoreFixture {
protected:
    void SetUp() override {
        GameCoreFixture::SetUp();
        manager = MakeManager(SceneType::Game);
        counter = Manager::scoreCounter.Get();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use counter
        // without checking it.
        ASSERT_NE(counter, nullptr) << "the game scene makes its score counter";
        tank = Spawn(Tank());
        manager->user = tank;
        // The counter starts counting before its first frame.
        Frames(1);
    }

    Entity* Unit(EntityClass kind, Faction faction, bool isNeutral = false) {
        UnitRecipe recipe = Bug("Unit");
        recipe.faction = faction;
        // Kind and neutrality are captured by value because the recipe runs this later, inside
        // Spawn.
        recipe.setup = [kind, isNeutral](Entity& e) {
            e.entityClass = kind;
            e.isNeutral = isNeutral;
        };
        return Spawn(recipe);
    }

    // (seconds since the first change, score) at every change of the score within `frames`.
    std::vector<std::pair<double, int>> Changes(int frames) const {
        std::vector<std::pair<double, int>> out;
        // Negative until the first change is seen. Times are measured from that change, so the
        // wait before the first kill is counted does not matter: three Pawns give (0, 6), (0.1,
        // 12), (0.2, 18).
        double first = -1.0;
        int last = counter->score;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            // The score is read once a frame, so two kills counted in the same frame would appear
            // as one entry.
            if (counter->score == last) continue;
            last = counter->score;
            if (first < 0.0) first = Clock::Time();
            out.emplace_back(Clock::Time() - first, last);
        }
        return out;
    }

    Manager* manager = nullptr;
    ScoreCounter* counter = nullptr;
    Entity* tank = nullptr;
};

TEST_F(ScoreTest, ABurstOfKillsIsCountedOneEveryTenthOfASecond) {
    for (int i = 0; i < 3; ++i)
        Unit(EntityClass::Pawn, Faction::Bug)->OnDieInit();
    // Dying only queues the class; no points are added until frames run.
    EXPECT_EQ(counter->score, 0);
    const auto changes = Changes(60);
    ASSERT_EQ(changes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Such a tight tolerance works only if a tenth of a second is a whole number of test
        // frames.
        EXPECT_NEAR(changes[i].first, 0.1 * static_cast<double>(i), 1e-6) << i;
        EXPECT_EQ(changes[i].second, 6 * static_cast<int>(i + 1)) << i;
    }
    EXPECT_TRUE(manager->entityClassDied.empty());

    const game::CanvasPlay* hud = Manager::GetCanvasPlay();
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->score);
    EXPECT_EQ(hud->score->GetText(), "18");
}

TEST_F(ScoreTest, OnlyTheDeathsOfThePlayersEnemiesAreQueued) {
    Unit(EntityClass::Asteroid, Faction::Pirate)->OnDieInit();
    Unit(EntityClass::Karkinus, Faction::Bug, true)->OnDieInit();
    Unit(EntityClass::User, Faction::Military)->OnDieInit();
    tank->OnDieInit();
    // Karkinus is neutral, and the User unit and the tank are on the player's own side, so only
    // the Asteroid is left.
    EXPECT_EQ(manager->entityClassDied, (std::vector<EntityClass>{EntityClass::Asteroid}));
    Frames(12);
    EXPECT_EQ(counter->score, 3);

    // Without the tank there is no side to be an enemy of.
    manager->user.Reset();
    Unit(EntityClass::Pawn, Faction::Bug)->OnDieInit();
    // The twelve frames above emptied the queue, so zero here means that the Pawn was not added.
    EXPECT_EQ(manager->entityClassDied.size(), 0u);
}

TEST_F(ScoreTest, KillsWaitWhileTheGameIsPaused) {
    Unit(EntityClass::Titan, Faction::Bug)->OnDieInit();
    manager->Pause(true);
    // Sixty frames are enough to count three kills in the burst test, so only the pause can hold
    // this one back.
    Frames(60);
    EXPECT_EQ(counter->score, 0);
    EXPECT_EQ(manager->entityClassDied.size(), 1u);
    manager->Pause(false);
    Frames(7);
    EXPECT_EQ(counter->score, 245);
}

TEST_F(ScoreTest, TheQueueIsFirstInFirstOut) {
    // Called directly, with no frames run in between, so the counter cannot take entries before
    // the test does. Fly is passed with false and is dropped, and each Get removes the entry it
    // returns.
    manager->OnEntityDied(EntityClass::Queen, true);
    manager->OnEntityDied(EntityClass::Fly, false);
    manager->OnEntityDied(EntityClass::Scout, true);
    EXPECT_EQ(manager->GetEntityClassDied(), EntityClass::Queen);
    EXPECT_EQ(manager->GetEntityClassDied(), EntityClass::Scout);
    EXPECT_TRUE(manager->entityClassDied.empty());
}

class ScoreTableTest : public test::GameCoreFixture {};

TEST_F(ScoreTableTest, EveryKindScoresItsPointsAndAnythingElseSix) {
    // Kinds listed with 6 score the same as the fallback, so this table cannot tell whether they
    // have an entry of their own. The last two rows are values outside the named kinds.
    const std::pair<EntityClass, float> table[] = {
        {EntityClass::Pawn, 6},
        {EntityClass::Soldier, 14},
        {EntityClass::Bomber, 8},
        {EntityClass::Scarab, 34},
        {EntityClass::ScarabShell, 6},
        {EntityClass::Queen, 152},
        {EntityClass::Scout, 11},
        {EntityClass::Hauler, 12},
        {EntityClass::Tanker, 62},
        {EntityClass::Fly, 9},
        {EntityClass::Ungoliant, 292},
        {EntityClass::Slug, 7},
        {EntityClass::Titan, 245},
        {EntityClass::UF_HoverDrone13, 5},
        {EntityClass::UF_Walker21, 31},
        {EntityClass::UF_Vehicle4, 37},
        {EntityClass::UF_Vehicle12, 12},
        {EntityClass::UF_Vehicle17, 21},
        {EntityClass::UF_Battleship16, 12},
        {EntityClass::UF_Battleship4, 12},
        {EntityClass::UF_Battleship8, 12},
        {EntityClass::UF_Battleship11, 12},
        {EntityClass::UF_Mothership7, 6},
        {EntityClass::UF_Mothership21, 6},
        {EntityClass::UF_MonoWheel4, 6},
        {EntityClass::Asteroid, 3},
        {EntityClass::UF_BioMechanic5, 215},
        {EntityClass::UF_Bomber21, 45},
        {EntityClass::UF_Bomber8, 28},
        {EntityClass::UF_Bomber17, 39},
        {EntityClass::Karkinus, 312},
        {EntityClass::Tyranopode, 309},
        {EntityClass::UF_Walker16, 18},
        {EntityClass::UF_Walker28, 24},
        {EntityClass::Tuauk, 287},
        {EntityClass::Deinolithe, 292},
        {EntityClass::Scorpid, 276},
        {EntityClass::Kraken, 294},
        {EntityClass::User, 6},
        {EntityClass::Total, 6},
        {static_cast<EntityClass>(-1), 6},
        {static_cast<EntityClass>(1000), 6},
    };
    // The points are small whole numbers, which float holds exactly, so comparing for equality is
    // enough.
    for (const auto& [kind, points] : table)
        EXPECT_EQ(Manager::GetScoreClass(kind), points) << static_cast<int>(kind);
}

} // namespace
