/*
 * Checks the pause and settings screens inside a level, and what a setting does before and after
 * it is applied. The tests compare three places: the control on screen, the manager's light flag
 * as the live preview, and the static Option values that Apply stores. The helper that sets up the
 * level must run before the one that opens settings, since the second uses the manager and screens
 * found by the first. Freezing the game and showing the pause screen are separate calls, made in
 * that order.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Statics.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/core/settings/Option.h"
#include "game/screens/CanvasSetting.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::Clock;
using engine::World;
using game::CanvasPause;
using game::CanvasSetting;
using game::Manager;
using game::Option;

namespace {

class PauseSettingTest : public test::ScreenFixture {
protected:
    // A level's manager with the shipped pause and settings screens, both hidden.
    void InLevel() {
        World::BuildScene("Level - 4");
        manager = MakeManager(SceneType::Game);
        pause = Manager::GetCanvasPause();
        setting = Manager::GetCanvasSetting();
        // A failed ASSERT leaves only this helper and not the test that called it, so the test
        // body would go on with a null screen after a failure here.
        ASSERT_NE(pause, nullptr);
        ASSERT_NE(setting, nullptr);
        Manager::SetAllCanvas(false, true);
    }
    void OpenSettingsFromPause() {
        // Pausing must succeed before the screen is shown. The waits that follow let the screens
        // finish moving before the next click, and they work although game time stands still.
        ASSERT_TRUE(manager->Pause(true));
        pause->Set(true);
        Frames(30);
        Click(pause, "Panel/Settings");
        Frames(30);
        ASSERT_TRUE(IsUp(setting));
    }
    // Sets the value directly and does not imitate a drag with the pointer. It stands for the end
    // of a drag, before Apply is pressed.
    static void DragSliderTo(engine::Slider* slider, float value) { slider->SetValue(value); }

    Manager* manager = nullptr;
    CanvasPause* pause = nullptr;
    CanvasSetting* setting = nullptr;
};

TEST_F(PauseSettingTest, ShadowPreviewIsUndoneByBackAndKeptByApply) {
    InLevel();
    OpenSettingsFromPause();
    Click(setting, "Panel/Shadow");
    EXPECT_TRUE(setting->toggleShadow->IsOn());
    EXPECT_TRUE(manager->hasSetDirectionalLight) << "shadows preview at once";
    EXPECT_FALSE(Option::shadowEnabled) << "but are not stored";

    Click(setting, "Panel/Back");
    // The light flag must drop in the same step as the click, before the closing screen has
    // finished moving.
    EXPECT_FALSE(manager->hasSetDirectionalLight) << "leaving without Apply puts the stored value back";
    EXPECT_FALSE(Option::shadowEnabled);
    Frames(30);

    Click(pause, "Panel/Settings");
    Frames(30);
    EXPECT_FALSE(setting->toggleShadow->IsOn()) << "reopened from the stored settings";
    Click(setting, "Panel/Shadow");
    // This time the preview and the stored value must agree after closing. Together with the first
    // half it shows that Apply alone makes the difference.
    Click(setting, "Panel/Apply");
    EXPECT_TRUE(Option::shadowEnabled);
    EXPECT_TRUE(manager->hasSetDirectionalLight);
    EXPECT_FALSE(setting->entity->flag) << "Apply closes the screen";
    EXPECT_TRUE(IsUp(pause)) << "the pause screen stays";
}

TEST_F(PauseSettingTest, VolumesChangeOnlyOnApplyAndEverySettingSurvivesARestart) {
    InLevel();
    engine::Object* o = World::CreateObject("Music");
    engine::Ref<engine::AudioSource> music(o->AddComponent<engine::AudioSource>());
    Option::AddAudBG(music);
    // The new source took the stored volume of 0.5 when it was added. That gives the later checks
    // a known starting point.
    ASSERT_FLOAT_EQ(music->volume, 0.5f);

    OpenSettingsFromPause();
    // The three sliders get different values, so two settings stored under each other's names
    // would be found out when they are read back.
    DragSliderTo(setting->sliderMusic.Get(), 0.9f);
    DragSliderTo(setting->sliderEffect.Get(), 0.1f);
    DragSliderTo(setting->sliderSensi.Get(), 0.8f);
    Click(setting, "Panel/Vibrate");
    Click(setting, "Panel/Bloom");
    EXPECT_FLOAT_EQ(music->volume, 0.5f) << "nothing audible changes before Apply";
    EXPECT_FLOAT_EQ(Option::volumeBg, 0.5f);

    Click(setting, "Panel/Apply");
    EXPECT_FLOAT_EQ(music->volume, 0.9f);

    // A new run of the program reads the same file.
    engine::Statics::ResetAll();
    engine::SaveFile::ResetDefault();
    // Proves that the reset really brought the default back. Without this check, a leftover 0.9
    // would pass below even if nothing had been saved.
    ASSERT_FLOAT_EQ(Option::volumeBg, 0.5f);
    Option::Load();
    EXPECT_FLOAT_EQ(Option::volumeBg, 0.9f);
    EXPECT_FLOAT_EQ(Option::volumeSf, 0.1f);
    EXPECT_FLOAT_EQ(Option::sensi, 0.8f);
    // Shadow was never touched and stays off, while bloom and vibration were each clicked once and
    // come back as the opposite of their starting values.
    EXPECT_FALSE(Option::shadowEnabled);
    EXPECT_TRUE(Option::bloomEnabled);
    EXPECT_FALSE(Option::vibrateEnabled);
}

TEST_F(PauseSettingTest, FastGameSwitchesShadowAndBloomOffOnScreenButStoresNothing) {
    InLevel();
    // The values are set before the screen opens, because it takes its toggles from them. They are
    // written to the static fields only, so nothing about shadows has reached the save file yet.
    Option::shadowEnabled = true;
    Option::bloomEnabled = true;
    OpenSettingsFromPause();
    ASSERT_TRUE(manager->hasSetDirectionalLight);
    Click(setting, "Panel/Fast");
    EXPECT_FALSE(setting->toggleShadow->IsOn());
    EXPECT_FALSE(setting->toggleBloom->IsOn());
    EXPECT_FALSE(manager->hasSetDirectionalLight);
    EXPECT_TRUE(Option::shadowEnabled);
    // The missing entry shows that the button did not save behind the scenes. The check on the
    // static value alone would not reveal that.
    EXPECT_FALSE(engine::SaveFile::Default().Exists("save.txt?tag=OptionShadow"));
}

TEST_F(PauseSettingTest, WithoutASceneManagerTheTogglesChangeNothingOnScreen) {
    setting = Manager::GetCanvasSetting();
    ASSERT_NE(setting, nullptr);
    ASSERT_FALSE(Manager::m);
    setting->Set(true);
    // Shadow is switched on first, so that finding it off afterwards is the work of the fast game
    // call. Both calls also have to get by without a manager to pass the light change to.
    setting->toggleShadow->SetIsOn(true);
    setting->SetToggleFastGame();
    EXPECT_FALSE(setting->toggleShadow->IsOn());
}

TEST_F(PauseSettingTest, ThePauseScreenFreezesTheGameAndResumeLetsItRun) {
    InLevel();
    bool waited = false;
    // The flag is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, while captures stay in the lambda object, which is a temporary here and is gone
    // before the wait ends.
    World::StartRoutine(&manager->GetObject(), [](bool& done) -> engine::Routine {
        co_await engine::Seconds(1.f);
        done = true;
    }(waited));
    ASSERT_TRUE(manager->Pause(true));
    pause->Set(true);
    // Three seconds of frames pass against a wait of one second, so a wait counted in real time
    // would have finished. After Resume, nearly the whole second is still to run.
    Frames(180);
    EXPECT_FALSE(waited) << "a wait stands still behind the pause screen";
    EXPECT_TRUE(IsUp(pause));
    Click(pause, "Panel/Resume");
    EXPECT_FALSE(manager->isPaused);
    EXPECT_FLOAT_EQ(Clock::TimeScale(), 1.f);
    EXPECT_TRUE(RunFor(1.1, [&] { return waited; }));
    Frames(30);
    EXPECT_TRUE(IsDown(pause));
}

TEST_F(PauseSettingTest, ClosingThePauseScreenAlsoClosesItsSettings) {
    InLevel();
    OpenSettingsFromPause();
    // The pause screen is closed by code while settings lies open on top of it. Settings left open
    // would cover a game that is running again.
    pause->Set(false);
    EXPECT_FALSE(pause->entity->flag);
    EXPECT_FALSE(setting->entity->flag);
}

TEST_F(PauseSettingTest, LeavingToTheMenuWhilePausedLoadsItBehindLoadingScreenTwo) {
    InLevel();
    ASSERT_TRUE(manager->Pause(true));
    pause->Set(true);
    Frames(30);
    Click(pause, "Panel/Menu");
    EXPECT_TRUE(Manager::IsLoadingScene());
    ASSERT_TRUE(RunFor(1.0, [&] { return CountNamed("Canvas Loader 2(Clone)") == 1; }));
    ASSERT_TRUE(RunFor(3.0, [&] { return World::SceneName() == "Menu"; }));
    // The level was left while paused, so the time scale has to be back at 1 or the menu would
    // start frozen.
    EXPECT_FLOAT_EQ(Clock::TimeScale(), 1.f);
    EXPECT_FALSE(pause->entity->flag) << "a scene load hides the pause screen";
}

TEST_F(PauseSettingTest, ShowingIsRefusedWhileASceneLoads) {
    InLevel();
    Manager::LoadScene("Menu", 2);
    ASSERT_TRUE(Manager::IsLoadingScene());
    // Both screens were hidden by the setup, so flags that are still false mean that the two calls
    // were turned down.
    pause->Set(true);
    setting->Set(true);
    EXPECT_FALSE(pause->entity->flag);
    EXPECT_FALSE(setting->entity->flag);
}

} // namespace
