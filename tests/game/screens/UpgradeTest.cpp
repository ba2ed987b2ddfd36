/*
 * Checks the upgrade screen and the point and level rules in Tank behind it. The screen tests
 * start from AfterLevel(), which sets up a finished level with a given number of points, then open
 * the screen with Set(true) and follow its own closing, the saves and the load of the next scene.
 * The remaining tests call Tank directly, with no scene. Both kinds work on Tank's static fields
 * and the save file, so a test sets the values it depends on before it acts.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/platform/SaveFile.h"
#include "engine/ui/Slider.h"
#include "game/core/manager/Manager.h"
#include "game/player/Tank.h"
#include "tests/game/screens/ScreenFixture.h"
#include "tools/allocations/AllocationCounter.h"

using engine::Clock;
using engine::World;
using game::CanvasUpgrade;
using game::Manager;
using game::Tank;

namespace {

// The upgrade screen after a finished level, in that level's scene.
class UpgradeScreenTest : public test::ScreenFixture {
protected:
    // Points are set before the screen is opened, because the opening decides from them whether it
    // closes by itself. All screens are hidden first, so a later Set(true) is a real opening.
    // SetNextLevel takes the finished level, not the coming one: 4 leads to "Level - 5".
    CanvasUpgrade* AfterLevel(int level, int points) {
        World::BuildScene("Level - " + std::to_string(level));
        manager = MakeManager(SceneType::Game);
        Tank::upgradePoint = points;
        CanvasUpgrade* upgrade = Manager::GetCanvasUpgrade();
        Manager::SetAllCanvas(false, true);
        upgrade->SetNextLevel(level);
        return upgrade;
    }
    // Seconds from now until the screen has let go of its flag (it closed itself); -1 if it did not.
    static double SecondsUntilClosed(CanvasUpgrade* upgrade, double limit) {
        const double start = Clock::Time();
        if (!RunFor(limit, [&] { return !upgrade->entity->flag; })) return -1;
        return Clock::Time() - start;
    }
    Manager* manager = nullptr;
};
class UpgradeTest : public test::ScreenFixture {};

TEST_F(UpgradeScreenTest, ClosesFiveSecondsAfterOpeningWithoutPointsAndOneSecondAfterTheLastPoint) {
    // Opened with no point: 5 s.
    CanvasUpgrade* upgrade = AfterLevel(4, 0);
    upgrade->Set(true);
    // The tolerance of 0.02 s is a little more than one frame of 1/60 s.
    EXPECT_NEAR(SecondsUntilClosed(upgrade, 10), 5.0, 0.02);
    EXPECT_TRUE(upgrade->closedProperly);

    // Two points: the first spend keeps it open, the last closes it a second later.
    Restart();
    upgrade = AfterLevel(4, 2);
    upgrade->Set(true);
    // Three seconds is well past the one second that follows the last point, so a screen that took
    // the first spend for the last would be caught by the same wait after the click.
    EXPECT_EQ(SecondsUntilClosed(upgrade, 3.0), -1) << "points are left: it waits for the player";
    Click(upgrade, "Panel/Damage/Button");
    EXPECT_EQ(SecondsUntilClosed(upgrade, 3.0), -1);
    Click(upgrade, "Panel/Speed/Button");
    // Click has already run one frame after the release when the timing starts, so 59 of the 60
    // frames are left: 1 - 1/60 = 0.983 s.
    EXPECT_NEAR(SecondsUntilClosed(upgrade, 3.0), 1.0 - 1.0 / 60.0, 0.02)
        << "counted from the click's release";
    EXPECT_EQ(Tank::levelDamage, 1);
    EXPECT_EQ(Tank::levelSpeed, 1);
}

TEST_F(UpgradeScreenTest, ClosingLoadsTheNextLevelFiveSecondsLaterAndEndingAfterTheLast) {
    struct Case {
        int level;
        const char* next;
        const char* loadingScreen;
    };
    // An ordinary level, the step onto the last level, and the last level itself, which has no
    // next level and goes to the ending behind the other loading screen.
    for (const Case c :
         {Case{4, "Level - 5", "Canvas Loader 1(Clone)"}, Case{99, "Level - 100", "Canvas Loader 1(Clone)"},
          Case{100, "Ending", "Canvas Loader 2(Clone)"}}) {
        SCOPED_TRACE(c.level);
        Restart();
        CanvasUpgrade* upgrade = AfterLevel(c.level, 0);
        EXPECT_EQ(upgrade->nextLevelSceneName, c.next);
        EXPECT_EQ(upgrade->IsNextLevelAvailable(), c.level < 100);
        upgrade->Set(true);
        ASSERT_GT(SecondsUntilClosed(upgrade, 6), 0);
        // 299 frames after the closing nothing may be loading yet; the 300th, five seconds at 60
        // frames each, starts the load.
        Frames(60 * 5 - 1);
        EXPECT_FALSE(Manager::IsLoadingScene());
        Frames(1);
        EXPECT_TRUE(Manager::IsLoadingScene());
        // Looked for before the scene name, since the loading screen is up while the new scene is
        // still on its way.
        ASSERT_TRUE(RunFor(1.0, [&] { return CountNamed(c.loadingScreen) == 1; }));
        ASSERT_TRUE(RunFor(2.0, [&] { return World::SceneName() == c.next; }));
    }
}

TEST_F(UpgradeScreenTest, EveryThirdCloseAsksForTheVideo) {
    CanvasUpgrade* upgrade = AfterLevel(4, 0);
    // The count after each close: the third brings it back to 0 and the fourth starts again at 1.
    for (int expected : {1, 2, 0, 1}) {
        upgrade->Set(true);
        upgrade->Set(false);
        EXPECT_EQ(Manager::adRequestedCount, expected);
        Frames(20);
    }
}

TEST_F(UpgradeScreenTest, HidingAScreenThatWasNotUpSavesLoadsAndCountsNothing) {
    CanvasUpgrade* upgrade = AfterLevel(4, 0);
    Tank::levelDamage = 3;
    // The all-screens hide of a scene load reaches it, up or not; so does a second close.
    upgrade->Set(false);
    // Nothing has been opened so far, so neither this hide nor the one before it may count as a
    // close. Of the calls that follow, only the first Set(false) ends a real showing, hence a
    // count of 1.
    Manager::SetAllCanvas(false, false);
    upgrade->Set(true);
    upgrade->Set(false);
    upgrade->Set(false);
    EXPECT_EQ(Manager::adRequestedCount, 1);
    EXPECT_EQ(SavedInt("UpgradeDamage"), 3);
    // With the key gone, any later save would bring it back and be seen. Seven seconds run past
    // the five between closing and loading, so the hide made by that load is covered as well.
    engine::SaveFile::Default().Delete("UpgradeDamage");
    Frames(60 * 7);
    EXPECT_FALSE(SavedInt("UpgradeDamage").has_value()) << "no second save";
    EXPECT_EQ(Manager::adRequestedCount, 1);
}

TEST_F(UpgradeScreenTest, TheButtonsFollowWhatCanBeSpentAndEverySpendIsSavedAtOnce) {
    CanvasUpgrade* upgrade = AfterLevel(4, 1);
    Tank::levelDamage = 40;
    Tank::levelDefence = 3;
    upgrade->Set(true);
    // There is a point to spend, but damage already stands at 40. The other two lines are below
    // the cap and stay open.
    EXPECT_FALSE(IsInteractable(upgrade, "Panel/Damage/Button")) << "at the cap";
    EXPECT_TRUE(IsInteractable(upgrade, "Panel/Defence/Button"));
    EXPECT_TRUE(IsInteractable(upgrade, "Panel/Speed/Button"));
    EXPECT_FLOAT_EQ(upgrade->sliderDamage->Value(), 40.f);
    EXPECT_FLOAT_EQ(upgrade->sliderDefence->maxValue, 40.f);
    Frames(20);

    Click(upgrade, "Panel/Defence/Button");
    EXPECT_EQ(Tank::levelDefence, 4);
    EXPECT_FLOAT_EQ(upgrade->sliderDefence->Value(), 4.f);
    // A quit right now loses neither the point nor the level.
    EXPECT_EQ(SavedInt("UpgradeDefence"), 4);
    EXPECT_EQ(SavedInt("UpgradePoint"), 0);
    // The only point is gone, so defence and speed close too, although both are still below the
    // cap.
    for (const char* line : {"Panel/Damage/Button", "Panel/Defence/Button", "Panel/Speed/Button"})
        EXPECT_FALSE(IsInteractable(upgrade, line)) << line;

    // A press that gets through when its check fails only refreshes the screen.
    Tank::upgradePoint = 0;
    // Called directly, past the disabled button, so the method's own check has to refuse the
    // spend.
    upgrade->UpgradeSpeed();
    EXPECT_EQ(Tank::levelSpeed, 0);
}

TEST_F(UpgradeTest, ALineCanBeRaisedWhileAPointIsLeftAndItIsBelowTheCap) {
    struct Case {
        int points, level;
        bool can;
    };
    // Both limits are tried on either side: no point or a negative count refuses, one point is
    // enough, level 39 may rise and level 40 may not, however many points are left.
    for (const Case c : {Case{0, 0, false}, Case{-1, 0, false}, Case{1, 0, true}, Case{1, 39, true},
                         Case{1, 40, false}, Case{5, 40, false}}) {
        Tank::upgradePoint = c.points;
        Tank::levelDamage = Tank::levelDefence = Tank::levelSpeed = c.level;
        EXPECT_EQ(Tank::CanUpgradeDamage(), c.can) << c.points << " points, level " << c.level;
        EXPECT_EQ(Tank::CanUpgradeDefence(), c.can);
        EXPECT_EQ(Tank::CanUpgradeSpeed(), c.can);
    }
    Tank::upgradePoint = 0;
    // With nothing to spend, entering the upgrade must leave the count at 0 and not take it to -1.
    Tank::OnUpgradeEnter();
    EXPECT_EQ(Tank::upgradePoint, 0);
}

TEST_F(UpgradeTest, ALevelGrantsItsPointOnceUntilTheSaveIsReset) {
    Tank::GiveUpgradePoint(7);
    // The repeated call finds level 7 already marked, so the total stays at 1. Level 8 has no mark
    // yet and adds its own point below.
    Tank::GiveUpgradePoint(7);
    EXPECT_EQ(Tank::upgradePoint, 1);
    EXPECT_EQ(SavedInt("UpgradePoint"), 1);
    // A level's end in play: the point and its level's mark are saved with no heap call.
    const long before = allocations::Count();
    Tank::GiveUpgradePoint(8);
    EXPECT_EQ(allocations::Count() - before, 0);
    EXPECT_EQ(Tank::upgradePoint, 2);
    EXPECT_EQ(engine::SaveFile::Default().TryLoadBool(std::string(game::Manager::kSaveAddress) + "UpgradePointLevel8"),
              true);

    Tank::levelSpeed = 5;
    // Clears the fields in memory as well as the saved keys, the marks of single levels among
    // them. That is why level 7 can grant its point again afterwards.
    Tank::ResetSave();
    EXPECT_EQ(Tank::upgradePoint, 0);
    EXPECT_EQ(Tank::levelSpeed, 0);
    EXPECT_FALSE(engine::SaveFile::Default().Exists("UpgradePointLevel7"));
    EXPECT_FALSE(SavedInt("UpgradePoint").has_value());
    Tank::GiveUpgradePoint(7);
    EXPECT_EQ(Tank::upgradePoint, 1);
}

TEST_F(UpgradeTest, LoadedValuesAreHeldToTheirRangesAndAbsentOnesLeaveTheFields) {
    SaveInt("UpgradeDamage", 100000);
    SaveInt("UpgradeDefence", -5);
    SaveInt("UpgradePoint", -3);
    // No speed was saved, so Load has nothing to put here. A value other than 0 shows the
    // difference between a field left alone and one reset to a default.
    Tank::levelSpeed = 12;
    Tank::Load();
    EXPECT_EQ(Tank::levelDamage, 40);
    EXPECT_EQ(Tank::levelDefence, 0);
    EXPECT_EQ(Tank::upgradePoint, 0);
    EXPECT_EQ(Tank::levelSpeed, 12) << "not saved: left as it was";

    Tank::levelDamage = 7;
    Tank::levelDefence = 8;
    Tank::Save();
    // Zeroed between Save and Load, so the 7 and 8 checked below can only have come from the save
    // file.
    Tank::levelDamage = Tank::levelDefence = 0;
    Tank::Load();
    EXPECT_EQ(Tank::levelDamage, 7);
    EXPECT_EQ(Tank::levelDefence, 8);
}

} // namespace
