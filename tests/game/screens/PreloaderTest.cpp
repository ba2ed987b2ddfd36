#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "game/core/scene/Menu.h"
#include "game/core/settings/Option.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CanvasSideHullNotify.h"
#include "game/screens/CanvasSideNotice.h"
#include "game/screens/CanvasSideWarning.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::Clock;
using engine::World;
using game::Manager;

namespace {

class PreloaderTest : public test::ScreenFixture {};

const char* const kScreens[] = {
    "Canvas Complete",     "Canvas Credit",
    "Canvas Help",         "Canvas Leaderboard",
    "Canvas Level",        "Canvas Menu",
    "Canvas Pause",        "Canvas Play",
    "Canvas Result",       "Canvas Retry",
    "Canvas Setting",      "Canvas Side Notice",
    "Canvas Side Warning", "Canvas Side Hull Notify",
    "Canvas Submit",       "Canvas Upgrade",
    "Canvas Soundtrack",
};

bool HasLine(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST_F(PreloaderTest, MakesTheScreensInOrderOneStepEveryFifthOfASecondWhileItHoldsTheLoad) {
    engine::Resources::Instantiate("Preloader");
    ASSERT_TRUE(World::RunUntil([] { return World::IsLoadHeld(); }, 2));
    const double start = Clock::Time();

    std::map<std::string, double> madeAt;
    double releasedAt = -1;
    for (int frame = 0; frame < 300 && releasedAt < 0; ++frame) {
        Frames(1);
        for (const char* name : kScreens)
            if (!madeAt.count(name) && CountNamed(std::string(name) + "(Clone)") == 1)
                madeAt[name] = Clock::Time() - start;
        if (!World::IsLoadHeld()) releasedAt = Clock::Time() - start;
    }

    // 0.35 s and 0.4 s, then one step every 0.2 s; the three side panels share the twelfth step.
    const double expected[] = {0.75, 0.95, 1.15, 1.35, 1.55, 1.75, 1.95, 2.15, 2.35,
                               2.55, 2.75, 2.95, 2.95, 2.95, 3.15, 3.35, 3.55};
    int i = 0;
    for (const char* name : kScreens) {
        ASSERT_TRUE(madeAt.count(name)) << name << " was not made";
        EXPECT_NEAR(madeAt[name], expected[i++], 1e-3) << name;
    }
    // After the last screen: all hidden at once, 0.2 s more, then the hold goes and the line is logged.
    EXPECT_NEAR(releasedAt, 3.95, 1e-3);
    EXPECT_TRUE(HasLine(GameLog(), "preloaded"));
    for (const char* name : kScreens)
        EXPECT_EQ(CountNamed(std::string(name) + "(Clone)"), 1) << name;
}

TEST_F(PreloaderTest, AScreenThatAlreadyExistsIsNotMadeAgain) {
    game::CanvasMenu* menu = Manager::GetCanvasMenu();
    engine::Resources::Instantiate("Preloader");
    Frames(60 * 5);
    EXPECT_EQ(CountNamed("Canvas Menu(Clone)"), 1);
    EXPECT_EQ(Manager::GetCanvasMenu(), menu);
}

TEST_F(PreloaderTest, BootShowsTheLogoAndOpensTheMenuOnlyOnceEveryScreenIsMadeAndHidden) {
    ASSERT_TRUE(World::BuildScene("Boot"));
    bool sawLoadingScreen = false;
    bool preloadedBeforeMenu = false;
    ASSERT_TRUE(RunFor(12.0, [&] {
        if (CountNamed("Canvas Loader 2(Clone)") == 1) sawLoadingScreen = true;
        // The switch comes at the end of a frame: by then the line must be in.
        if (World::SceneName() != "Menu") return false;
        preloadedBeforeMenu = HasLine(GameLog(), "preloaded");
        return true;
    }));
    EXPECT_TRUE(sawLoadingScreen) << "the boot scene's next scene loads behind loading screen 2";
    EXPECT_TRUE(preloadedBeforeMenu) << "the menu scene was activated before the preloader had finished";

    // Every screen is hidden as the menu scene starts; the side panels stay in the graph, Show off.
    EXPECT_TRUE(IsDown(Manager::canvasPlay.Get()));
    EXPECT_TRUE(IsDown(Manager::canvasMenu.Get()));
    EXPECT_TRUE(IsDown(Manager::canvasLevel.Get()));
    EXPECT_TRUE(IsDown(Manager::canvasUpgrade.Get()));
    for (const engine::Component* panel : std::vector<const engine::Component*>{
             Manager::canvasSideNotice.Get(), Manager::canvasSideWarning.Get(),
             Manager::canvasSideHullNotify.Get()}) {
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->GetObject().ActiveInHierarchy());
    }
    EXPECT_TRUE(IsDown(Manager::canvasSideNotice.Get()));
    EXPECT_EQ(CountNamed("Logo"), 0) << "the logo went with the boot scene";
    EXPECT_EQ(CountNamed("Canvas Loader 2(Clone)"), 0);

    // The menu comes up a second after its scene starts, with the version.
    Frames(65);
    game::CanvasMenu* menu = Manager::canvasMenu.Get();
    EXPECT_TRUE(IsUp(menu));
    EXPECT_EQ(TextOf(menu, "Panel/Version"), "ver1.0.0f");
    EXPECT_EQ(Manager::fadeIn.Get(), nullptr) << "the fades are gone once the new scene is in";
}

// The shipped data, from the first frame: the settings that survive every load empty the volume
// groups after each one, and the menu scene carries what starts its music.
TEST_F(PreloaderTest, AfterBootTheVolumeGroupsAreEmptiedAtEachLoadAndTheMenuHasItsMusic) {
    ASSERT_TRUE(World::BuildScene("Boot"));
    ASSERT_TRUE(RunFor(12.0, [] { return World::SceneName() == "Menu"; }));
    Frames(1);

    std::vector<game::Menu*> menus;
    for (engine::Object* o : World::AllObjects())
        if (game::Menu* m = o->GetComponent<game::Menu>()) menus.push_back(m);
    ASSERT_EQ(menus.size(), 1u) << "the menu scene has its Menu";
    EXPECT_EQ(menus[0]->music1, "Music/Menu");

    engine::Object* kept = World::CreateObject("Kept sound");
    World::Keep(kept);
    engine::AudioSource* keptSource = kept->AddComponent<engine::AudioSource>();
    game::Option::AddAudSF(keptSource);
    game::Option::AddAudBG(World::CreateObject("Scene music")->AddComponent<engine::AudioSource>());
    World::LoadScene("Menu");
    Frames(2);
    ASSERT_EQ(World::SceneName(), "Menu");
    for (const auto* group : {&game::Option::audSF, &game::Option::audBG})
        for (const engine::Ref<engine::AudioSource>& aud : *group) {
            EXPECT_TRUE(aud) << "no entry left of a source that went with the old scene";
            EXPECT_NE(aud.Get(), keptSource) << "a kept source joins again only by asking";
        }
}

} // namespace
