/*
 * Plays the end of the game through its screens and checks their order and timing: the upgrade
 * screen leads from the last level to the ending scene, where the ending, completion, credits and
 * submit screens follow one another. Two further tests cover the credits opened from the menu,
 * whose close button leads back there, and an ending during which another load begins. The screens
 * are made and hidden beforehand, and their flags tell when each one is shown.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasComplete.h"
#include "game/screens/CanvasCredit.h"
#include "game/screens/CanvasEnding.h"
#include "game/screens/CanvasSubmit.h"
#include "game/screens/CanvasSoundtrack.h"
#include "game/screens/MusicPlayer.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::Clock;
using engine::World;
using game::CanvasComplete;
using game::CanvasCredit;
using game::CanvasEnding;
using game::CanvasSubmit;
using game::Manager;

namespace {

class EndingTest : public test::ScreenFixture {};

TEST_F(EndingTest, AfterTheLastLevelTheEndingCompletionAndCreditsLeadToTheScoreSubmit) {
    SaveInt(Manager::tagnameReachedLevel, 100);
    World::BuildScene("Level - 100");
    MakeManager(SceneType::Game);
    game::Tank::upgradePoint = 0;
    game::CanvasUpgrade* upgrade = Manager::GetCanvasUpgrade();
    // Every screen made and hidden, as the preloader leaves them.
    CanvasEnding* ending = Manager::GetCanvasEnding();
    CanvasComplete* complete = Manager::GetCanvasComplete();
    CanvasCredit* credit = Manager::GetCanvasCredit();
    CanvasSubmit* submit = Manager::GetCanvasSubmit();
    Manager::SetAllCanvas(false, true);
    upgrade->SetNextLevel(100);
    // Nothing is clicked here: showing the upgrade screen with level 100 set is enough to bring up
    // the ending scene within 15 seconds.
    upgrade->Set(true);
    ASSERT_TRUE(RunFor(15.0, [] { return World::SceneName() == "Ending"; }));
    ASSERT_TRUE(Manager::IsEnding());
    // Taken as soon as the new scene's name is seen, so the 5 and 15 seconds below both count from
    // the start of the ending, not from each other.
    const double start = Clock::Time();
    ASSERT_TRUE(RunFor(1.0, [] { return game::ClipDisplayName(game::MusicPlayer::curAudioClip) == "Ending"; }));

    ASSERT_TRUE(RunFor(6.0, [&] { return ending->entity->flag; }));
    EXPECT_NEAR(Clock::Time() - start, 5.0, 0.1);
    ASSERT_TRUE(RunFor(11.0, [&] { return complete->entity->flag; }));
    EXPECT_NEAR(Clock::Time() - start, 15.0, 0.1);
    Frames(60);
    EXPECT_TRUE(IsUp(ending)) << "the ending screen stays under the later ones";
    EXPECT_FALSE(credit->entity->flag) << "the credits wait for the completion screen to close";

    Click(complete, "Panel/Continue");
    ASSERT_FALSE(complete->entity->flag);
    const double closed = Clock::Time();
    ASSERT_TRUE(RunFor(3.0, [&] { return credit->entity->flag; }));
    // The credits may follow the close by anything from 0.9 to 2.05 seconds; the test does not pin
    // the delay to one value.
    EXPECT_GE(Clock::Time() - closed, 0.9);
    EXPECT_LE(Clock::Time() - closed, 2.05);
    Frames(60);
    EXPECT_NE(TextOf(credit, "Panel/Body").find("the Ironhull team"), std::string::npos);
    EXPECT_FALSE(submit->entity->flag);

    Click(credit, "Panel/Back");
    EXPECT_FALSE(credit->entity->flag) << "in the ending the close button only hides the credits";
    EXPECT_FALSE(Manager::GetCanvasMenu()->entity->flag);
    ASSERT_TRUE(RunFor(2.1, [&] { return submit->entity->flag; }));
}

TEST_F(EndingTest, TheCreditsFromTheMenuGoBackToTheMenu) {
    Manager::GetCanvasCredit();
    Manager::SetAllCanvas(false, true);
    World::BuildScene("Menu");
    ASSERT_TRUE(RunFor(2.0, [] { return Manager::GetCanvasMenu()->entity->flag; }));
    Frames(30);
    game::CanvasMenu* menu = Manager::GetCanvasMenu();
    menu->ToggleCanvasCredit();
    CanvasCredit* credit = Manager::GetCanvasCredit();
    ASSERT_TRUE(credit->entity->flag);
    EXPECT_FALSE(menu->entity->flag);
    Frames(30);
    Click(credit, "Panel/Back");
    EXPECT_FALSE(credit->entity->flag);
    EXPECT_TRUE(menu->entity->flag);
}

TEST_F(EndingTest, AScreenRefusedDuringALoadLetsTheEndingGoOnAtOnce) {
    CanvasComplete* complete = Manager::GetCanvasComplete();
    CanvasCredit* credit = Manager::GetCanvasCredit();
    Manager::SetAllCanvas(false, true);
    World::BuildScene("Ending");
    // 14.9 * 60 is 894 frames, a tenth of a second short of the completion screen's 15 seconds.
    Frames(static_cast<int>(14.9 * 60));
    // A load begins just before the completion screen is due: it and the credits are refused, and the
    // routine runs on through them.
    Manager::LoadScene("Menu", 2);
    // Another 130 frames bring the total to 1024, about 17 seconds, so the completion screen's
    // turn has passed by the time the flags are read.
    Frames(2 * 60 + 10);
    EXPECT_FALSE(complete->entity->flag);
    EXPECT_FALSE(credit->entity->flag);
}

} // namespace
