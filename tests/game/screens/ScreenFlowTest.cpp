// The road a player takes, from the first frame: the logo, the menu, level select, a level with its
// HUD, the result and upgrade screens, the next level, the game-over screen and back to the menu.
// Everything is reached by clicks at the controls' places on a 1280 x 720 screen.
//
// With IRONHULL_SCREENSHOTS=<directory> (and SDL_VIDEODRIVER=offscreen) the run also opens a window
// with the GL renderer and writes a picture of each screen there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/player/Tank.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::World;
using game::Manager;

namespace {

// The level scenes are made from the level table; this run only needs each level's manager, so its
// stand-in goes ahead of the table.
bool isLevelStandInOn = false;
void RegisterLevelStandIn() {
    static const bool registered = [] {
        engine::Resources::RegisterSceneGenerator([](const std::string& name, nlohmann::json& out) {
            if (!isLevelStandInOn || name.rfind("Level - ", 0) != 0) return false;
            out = {{"objects",
                    {{{"name", "Manager"}, {"components", {{{"type", "Manager"}, {"sceneType", "Game"}}}}}}}};
            return true;
        }, true);
        return true;
    }();
    (void)registered;
}

class ScreenFlowTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        RegisterLevelStandIn();
        isLevelStandInOn = true;
        if (const char* dir = std::getenv("IRONHULL_SCREENSHOTS")) {
            shotDir = dir;
            std::filesystem::create_directories(shotDir);
            window = std::make_unique<engine::Window>();
            engine::WindowOptions options;
            options.hasVsync = false;
            if (!window->Open(options) || !engine::Renderer::UseGL(*window)) window.reset();
        }
    }
    void TearDown() override {
        isLevelStandInOn = false;
        window.reset();
        engine::Renderer::UseNull();
        ScreenFixture::TearDown();
    }

    // Which of the screens of this road is up, topmost first.
    static std::string UpNow() {
        if (IsUp(Manager::canvasRetry.Get())) return "Retry";
        if (IsUp(Manager::canvasUpgrade.Get())) return "Upgrade";
        if (IsUp(Manager::canvasResult.Get())) return "Result";
        if (IsUp(Manager::canvasLevel.Get())) return "Level";
        if (IsUp(Manager::canvasMenu.Get())) return "Menu";
        if (IsUp(Manager::canvasPlay.Get())) return "Play";
        if (CountNamed("Logo") == 1) return "Logo";
        return "";
    }
    // Runs until `screen` is up (at most `seconds`), noting every screen seen on the way.
    bool RunUntilUp(const std::string& screen, double seconds) {
        return RunFor(seconds, [&] {
            Note();
            return UpNow() == screen;
        });
    }
    void Note() {
        const std::string now = UpNow();
        if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
    }
    // Lets a screen finish its show clip, then takes its picture when a window is open.
    void Look(const std::string& name, int settleFrames = 30) {
        Frames(settleFrames);
        if (!window) return;
        engine::Window::SaveScreenshot((shotDir / (std::to_string(++shots) + " " + name + ".png")).string());
        Frames(1);
    }
    // The tank's unit, standing in for the tank that the level's manager makes.
    static game::Entity* StandInTank() {
        game::Entity* tank = MakeUnit(Tank());
        tank->isAlive = true;
        tank->curHp = 72.f;
        Manager::m->user = tank;
        return tank;
    }

    std::vector<std::string> seen;
    std::filesystem::path shotDir;
    std::unique_ptr<engine::Window> window;
    int shots = 0;
};

TEST_F(ScreenFlowTest, FromTheLogoThroughTwoLevelsAndBackToTheMenu) {
    ASSERT_TRUE(World::BuildScene("Boot"));
    Note();
    Look("logo");
    ASSERT_TRUE(RunUntilUp("Menu", 12.0));
    Look("menu");

    Click(Manager::canvasMenu.Get(), "Panel/Buttons/Play");
    ASSERT_TRUE(RunUntilUp("Level", 1.0));
    game::CanvasLevel* level = Manager::canvasLevel.Get();
    Click(level, "Panel/List/Row 1/Level 001");
    Look("level select");
    Click(level, "Panel/Start");
    ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 1(Clone)") == 1; }));
    // Up only while the new scene loads: about a third of a second.
    Look("loading", 17);

    // Level 1: the HUD a second after the scene starts; the last wave gone, the level is complete.
    ASSERT_TRUE(RunFor(3.0, [] { return World::SceneName() == "Level - 1"; }));
    StandInTank();
    ASSERT_TRUE(RunUntilUp("Play", 2.0));
    game::CanvasPlay* hud = Manager::canvasPlay.Get();
    EXPECT_EQ(TextOf(hud, "Level/Label"), "Level - 1");
    EXPECT_FALSE(IsActive(hud, "Hammerfall"));
    Look("hud");
    Manager::OnLevelComplete();
    ASSERT_TRUE(RunUntilUp("Result", 1.0));
    game::CanvasResult* result = Manager::canvasResult.Get();
    EXPECT_EQ(TextOf(result, "Panel/Scores/Level/Value"), "72");
    Look("result");

    Click(result, "Panel/Continue");
    ASSERT_TRUE(RunUntilUp("Upgrade", 1.0));
    game::CanvasUpgrade* upgrade = Manager::canvasUpgrade.Get();
    EXPECT_EQ(game::Tank::upgradePoint, 1) << "level 1's point";
    Look("upgrade");
    Click(upgrade, "Panel/Damage/Button");
    EXPECT_EQ(SavedInt("UpgradeDamage"), 1);

    // Closed a second after the last point; the next level five seconds after that.
    ASSERT_TRUE(RunFor(8.0, [] { return World::SceneName() == "Level - 2"; }));
    StandInTank();
    ASSERT_TRUE(RunUntilUp("Play", 2.0));

    // The tank is destroyed: its loss hides the HUD and brings up the game-over screen.
    Manager::m->user->isAlive = false;
    hud->Set(false);
    Manager::GetCanvasRetry()->Set(true);
    ASSERT_TRUE(RunUntilUp("Retry", 1.0));
    Look("game over");
    ASSERT_TRUE(RunFor(22.0, [] { return World::SceneName() == "Menu"; }));
    ASSERT_TRUE(RunUntilUp("Menu", 2.0));

    // Back in the menu, level select shows level 2 open and level 1's medal.
    Click(Manager::canvasMenu.Get(), "Panel/Buttons/Play");
    ASSERT_TRUE(RunUntilUp("Level", 1.0));
    EXPECT_TRUE(Part(level, "Panel/List/Row 1/Level 002/Unlocked")->ActiveSelf());
    EXPECT_FALSE(Part(level, "Panel/List/Row 1/Level 003/Unlocked")->ActiveSelf());
    EXPECT_TRUE(Part(level, "Panel/List/Row 1/Level 001/Unlocked/Medal/Star 3")->ActiveSelf());
    Look("level select after");
    Click(level, "Panel/Back");
    ASSERT_TRUE(RunUntilUp("Menu", 1.0));
    // A screen still fading out keeps its shade over the one coming in for that fifth of a second.
    Frames(15);
    Click(Manager::canvasMenu.Get(), "Panel/Buttons/Help");
    EXPECT_TRUE(IsUp(Manager::canvasHelp.Get()));
    Look("help");

    EXPECT_EQ(seen, (std::vector<std::string>{"Logo", "Menu", "Level", "Play", "Result", "Upgrade", "Play",
                                              "Retry", "Menu", "Level", "Menu"}));
}

} // namespace
