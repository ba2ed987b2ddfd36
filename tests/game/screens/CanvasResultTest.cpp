/*
 * Checks the two screens that can end a level: the result screen with its scores, picture and
 * buttons, and the retry screen with its countdown. Each test builds a scene and a manager, makes
 * the screen, hides everything at once and then shows the screen, so that Set(true) fills it from
 * the saved scores or starts its countdown. Tests that leave the level follow the load through the
 * loader object that appears and the scene name that results.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "game/screens/ScreenCapture.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::World;
using game::CanvasResult;
using game::Manager;

namespace {

class CanvasResultTest : public test::ScreenFixture {
protected:
    // The upgrade screen is told the level as the player sees it, counted from 1, while the saved
    // scores count from 0: level 4 reads the keys that end in 3.
    CanvasResult* InLevel(int level) {
        World::BuildScene("Level - " + std::to_string(level));
        MakeManager(SceneType::Game);
        CanvasResult* result = Manager::GetCanvasResult();
        Manager::GetCanvasUpgrade()->SetNextLevel(level);
        Manager::SetAllCanvas(false, true);
        return result;
    }
    static std::shared_ptr<engine::Texture> Shown(CanvasResult* result) {
        return result->imageScreenshot->GetTexture();
    }
    // Counts the medal's children that are switched on themselves, whatever the state of their
    // parents.
    static int Marks(CanvasResult* result) {
        int n = 0;
        for (engine::Node* mark : Part(result, "Panel/Scores/Medal")->GetNode().Children())
            n += mark->GetObject().ActiveSelf() ? 1 : 0;
        return n;
    }
};
class CanvasRetryTest : public test::ScreenFixture {};

TEST_F(CanvasResultTest, ShowsTheTotalTheLevelsScoresAndItsMedal) {
    // The total adds the high scores of all levels, 80 + 120 = 200, while the other two fields
    // take only level 4's keys. The 99 saved for the level before must not turn up anywhere.
    SaveInt("HighScore0", 80);
    SaveInt("HighScore3", 120);
    SaveInt("LevelScore3", 36);
    SaveInt("LevelScore2", 99);
    CanvasResult* result = InLevel(4);
    result->Set(true);
    EXPECT_TRUE(IsUp(result));
    EXPECT_EQ(TextOf(result, "Panel/Scores/Total/Value"), "200");
    EXPECT_EQ(TextOf(result, "Panel/Scores/High/Value"), "120");
    EXPECT_EQ(TextOf(result, "Panel/Scores/Level/Value"), "36");
    EXPECT_EQ(Marks(result), 2);
}

TEST_F(CanvasResultTest, ShowsTheLevelsScreenshotOnceAndTheIconWithoutOne) {
    CanvasResult* result = InLevel(4);
    // Shared pointers compare by address, so the checks against this icon pass only if the screen
    // shows the very same texture object.
    const auto icon = engine::Texture::Load("icon", true);
    ASSERT_NE(icon, nullptr) << "the game ships its icon";

    result->Set(true);
    EXPECT_EQ(Shown(result), icon) << "no screenshot in this level";
    EXPECT_TRUE(result->imageScreenshot->Enabled());
    result->Set(false);

    // Has to be in place before Set(true), which turns it into the picture and empties the
    // pointer.
    Manager::screenshotRT = engine::RenderTexture::Create(64, 36);
    result->Set(true);
    // A weak pointer, because a shared one held by the test would itself keep the picture alive
    // and the expiry check at the end could not pass.
    std::weak_ptr<engine::Texture> screenshot = Shown(result);
    ASSERT_FALSE(screenshot.expired());
    EXPECT_NE(screenshot.lock(), icon);
    EXPECT_EQ(screenshot.lock()->Width(), 64);
    EXPECT_EQ(Manager::screenshotRT, nullptr) << "the screenshot is turned into the picture and released";
    result->Set(false);

    // The next result without a new screenshot: the icon again, and last level's picture is freed.
    result->Set(true);
    EXPECT_EQ(Shown(result), icon);
    EXPECT_TRUE(screenshot.expired()) << "a screen-sized texture would leak with every level";
}

TEST_F(CanvasResultTest, WithoutAnIconThereIsNoPictureRatherThanAnError) {
    game::ScreenCapture::iconPath = "no such icon";
    CanvasResult* result = InLevel(4);
    result->Set(true);
    EXPECT_TRUE(IsUp(result));
    EXPECT_EQ(result->ShownTexture(), nullptr);
    EXPECT_FALSE(result->imageScreenshot->Enabled());
    EXPECT_TRUE(IsActive(result, "Panel/Picture/Placeholder"));
}

TEST_F(CanvasResultTest, ReplayReloadsTheLevelAtOnceAndContinueOpensTheUpgrades) {
    CanvasResult* result = InLevel(4);
    result->Set(true);
    Frames(20);
    Click(result, "Panel/Continue");
    EXPECT_FALSE(result->entity->flag);
    EXPECT_TRUE(IsUp(Manager::canvasUpgrade.Get()));

    Restart();
    result = InLevel(4);
    result->Set(true);
    Frames(20);
    Click(result, "Panel/Replay");
    EXPECT_FALSE(result->entity->flag);
    Frames(1);
    EXPECT_TRUE(Manager::IsLoadingScene()) << "a wait of no time ends with the next frame";
    ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 1(Clone)") == 1; }));
    // The level being left has the same name as the one being loaded, so the name alone would not
    // show that the reload is over.
    ASSERT_TRUE(RunFor(1.0, [] { return World::SceneName() == "Level - 4" && !Manager::IsLoadingScene(); }));
}

TEST_F(CanvasRetryTest, CountsTwentySecondsDownToTheMenuTheEndlessOneIncluded) {
    for (const char* scene : {"Level - 4", "Endless"}) {
        SCOPED_TRACE(scene);
        Restart();
        World::BuildScene(scene);
        MakeManager(SceneType::Game);
        game::CanvasRetry* retry = Manager::GetCanvasRetry();
        Manager::SetAllCanvas(false, true);
        retry->Set(true);
        // The text is read before each second is stepped: 20 at the start, 1 after 19 seconds. The
        // last 60 frames then complete the 20 seconds, and only after them may a load be under
        // way.
        for (int left = 20; left >= 1; --left) {
            EXPECT_EQ(TextOf(retry, "Panel/Countdown"),
                      "Going back to menu in " + std::to_string(left) + " second(s)");
            EXPECT_FALSE(Manager::IsLoadingScene()) << left;
            Frames(60);
        }
        EXPECT_TRUE(Manager::IsLoadingScene()) << "20 s after the screen opened";
        EXPECT_FALSE(IsInteractable(retry, "Panel/Retry"));
        EXPECT_FALSE(IsInteractable(retry, "Panel/Menu"));
        ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 2(Clone)") == 1; }));
        ASSERT_TRUE(RunFor(1.0, [] { return World::SceneName() == "Menu"; }));
    }
}

TEST_F(CanvasRetryTest, TheCountdownStartsNoSecondLoad) {
    World::BuildScene("Level - 4");
    MakeManager(SceneType::Game);
    game::CanvasRetry* retry = Manager::GetCanvasRetry();
    Manager::SetAllCanvas(false, true);
    retry->Set(true);
    Frames(60 * 10);
    // A load begins ten seconds in. The 11 seconds that follow carry the countdown past its end at
    // 20, where it must neither start its own load nor disable the buttons.
    Manager::loader = World::CreateObject("Scene Loader")->AddComponent<game::LoadScene>();
    Frames(60 * 11);
    EXPECT_TRUE(IsInteractable(retry, "Panel/Menu")) << "the countdown left the load under way alone";
    EXPECT_EQ(CountNamed("Canvas Loader 2(Clone)"), 0);
}

TEST_F(CanvasRetryTest, RetryReloadsTheSceneItIsInTheEndlessOneIncluded) {
    for (const char* scene : {"Level - 7", "Endless"}) {
        SCOPED_TRACE(scene);
        Restart();
        World::BuildScene(scene);
        MakeManager(SceneType::Game);
        game::CanvasRetry* retry = Manager::GetCanvasRetry();
        Manager::SetAllCanvas(false, true);
        retry->Set(true);
        Frames(20);
        EXPECT_TRUE(IsInteractable(retry, "Panel/Retry"));
        Click(retry, "Panel/Retry");
        EXPECT_FALSE(IsInteractable(retry, "Panel/Retry"));
        EXPECT_FALSE(IsInteractable(retry, "Panel/Menu"));
        // Retry goes through loader 1, as Replay on the result screen does; the countdown to the
        // menu uses loader 2.
        ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 1(Clone)") == 1; }));
        ASSERT_TRUE(RunFor(1.0, [&] { return World::SceneName() == scene && !Manager::IsLoadingScene(); }));
    }
}

} // namespace
