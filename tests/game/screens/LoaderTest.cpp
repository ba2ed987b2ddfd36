/*
 * Checks how a scene change runs in time: an overlay covers the old scene, a loading screen may
 * follow, the scene switches and a second overlay uncovers it. Requests enter through Manager or
 * through a delay component, and the tests step frames and compare the clock with the 0.35 second
 * length of a fade. The tests that begin with an empty scene name use it to tell that no switch
 * has happened yet. Manager's fadeIn reference names the overlay now in charge and moves from the
 * first to the second during a load.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/screens/LoadSceneDelaySimple.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::Clock;
using engine::World;
using game::FadeIn;
using game::Manager;

namespace {

// Scene changes behind the fade and the loading screens. The scenes loaded here need not exist: the
// switch happens all the same and leaves an empty scene of that name.
class LoaderTest : public test::ScreenFixture {
protected:
    // Destroyed objects are skipped because they can still be listed for a while. Counting them
    // would make a finished overlay look as if it had stayed behind.
    static std::vector<FadeIn*> Overlays() {
        std::vector<FadeIn*> out;
        for (engine::Object* o : World::AllObjects())
            if (!o->IsDestroyed())
                if (FadeIn* f = o->GetComponent<FadeIn>()) out.push_back(f);
        return out;
    }
};
class FadeTest : public LoaderTest {};

TEST_F(LoaderTest, ASceneRequestDuringALoadIsDropped) {
    struct Case {
        const char* what;
        std::function<void()> second;
    };
    // These are the three ways to ask for a scene. The delayed one is a member function, so it
    // needs the manager made below, and the calls are wrapped in functions so that they run only
    // in the middle of the first load.
    const Case cases[] = {
        {"typed", [] { Manager::LoadScene("Menu", 2); }},
        {"direct", [] { Manager::LoadScene("Menu"); }},
        {"delayed", [] { Manager::m->LoadScene("Menu", 2, 0.1f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        MakeManager();
        Manager::LoadScene("Level - 2", 1);
        // Three frames are far less than the 0.35 seconds of the fade, so the second request
        // arrives while the old scene is still being covered.
        Frames(3);
        c.second();
        ASSERT_TRUE(RunFor(3.0, [] { return World::SceneName() != ""; }));
        EXPECT_EQ(World::SceneName(), "Level - 2");
        // Two seconds are much longer than the 0.1 second delay of the third case, so a request
        // that was merely put off would have shown itself by now.
        Frames(120);
        EXPECT_EQ(World::SceneName(), "Level - 2");
        EXPECT_FALSE(Logged("ignored")) << "the second request never reached the engine";
    }
}

TEST_F(LoaderTest, LoadingScreenOneHoldsTheNewSceneWhileThePreloaderWorks) {
    Manager* manager = MakeManager();
    // The hold is set before the load starts, so the switch cannot slip through before the checks
    // on the old scene.
    World::SetLoadHold(true);
    Manager::LoadScene("Level - 1", 1);
    // These flags are expected straight after the call, with no frame in between: the ending scene
    // must refuse a pause and normal screens from the moment of the request.
    EXPECT_TRUE(manager->hasEnded);
    EXPECT_TRUE(manager->isPauseProhibited);
    EXPECT_TRUE(Manager::IsLoadingScene());
    EXPECT_FALSE(Manager::CanShowNormalCanvas());

    // The fade covers the old scene first; only then does the loading screen appear behind it.
    ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 1(Clone)") == 1; }));
    EXPECT_NEAR(Clock::Time(), 0.35, 0.05);
    EXPECT_EQ(CountNamed("Canvas Loader 2(Clone)"), 0);

    Frames(60 * 5);
    EXPECT_EQ(World::SceneName(), "") << "held: the old scene runs on behind the loading screen";
    EXPECT_EQ(CountNamed("Canvas Loader 1(Clone)"), 1);

    World::SetLoadHold(false);
    Frames(1);
    EXPECT_EQ(World::SceneName(), "Level - 1");
    EXPECT_FALSE(Manager::IsLoadingScene()) << "the loader went with the old scene";
    EXPECT_EQ(CountNamed("Canvas Loader 1(Clone)"), 0);
}

TEST_F(FadeTest, TheNewSceneAppearsCoveredAndFadesInLeavingNoOverlayBehind) {
    MakeManager();
    Manager::LoadScene("Level - 1", 1);
    ASSERT_TRUE(RunFor(1.0, [] { return CountNamed("Canvas Loader 1(Clone)") == 1; }));
    // The first overlay now uncovers the loading screen; the second waits unseen for the new scene.
    std::vector<FadeIn*> overlays = Overlays();
    // The indexes below rely on the older overlay being listed first. The size is asserted so that
    // neither index runs past the end.
    ASSERT_EQ(overlays.size(), 2u);
    FadeIn* cover = overlays[0];
    FadeIn* reveal = overlays[1];
    EXPECT_TRUE(cover->setout);
    EXPECT_TRUE(reveal->hide);
    EXPECT_EQ(Manager::fadeIn.Get(), reveal);

    // After this switch the cover pointer must not be used, since that overlay was destroyed with
    // the old scene. Only the second overlay lives on.
    ASSERT_TRUE(RunFor(2.0, [] { return World::SceneName() == "Level - 1"; }));
    EXPECT_FLOAT_EQ(reveal->alpha, 1.f) << "the new scene's first frame is fully covered";
    EXPECT_TRUE(reveal->setout);
    EXPECT_EQ(Overlays().size(), 1u) << "the first overlay went with the load";

    ASSERT_TRUE(RunFor(1.0, [] { return Overlays().empty(); }));
    EXPECT_NEAR(Clock::Time(), 0.35 + 0.35 + 0.35, 0.08) << "cover, loading screen, fade-in of 0.35 s each";
    EXPECT_EQ(Manager::fadeIn.Get(), nullptr);
}

TEST_F(FadeTest, AFadeKeepsItsLengthInRealTimeWhileTheGameIsPaused) {
    Manager* manager = MakeManager();
    // The pause sets the time scale to 0, so a fade counted in game time would never finish and
    // the scene would never change.
    ASSERT_TRUE(manager->Pause(true));
    Manager::LoadScene("Menu");
    EXPECT_EQ(Clock::TimeScale(), 0.f) << "the direct load leaves time alone until the screen is covered";
    FadeIn* fade = Manager::fadeIn.Get();
    ASSERT_NE(fade, nullptr);
    // Eighteen frames are 0.3 seconds at sixty a second, just short of the 0.35 the fade needs.
    // The next wait then has to see it finish, and the real-time clock is read because game time
    // stands still.
    Frames(18);
    EXPECT_FALSE(fade->hasCovered);
    ASSERT_TRUE(RunFor(0.2, [&] { return fade->hasCovered; }));
    EXPECT_NEAR(Clock::RealTimeSinceStartup(), 0.35, 0.04);
    Frames(2);
    EXPECT_EQ(World::SceneName(), "Menu");
    EXPECT_EQ(Clock::TimeScale(), 1.f);
}

TEST_F(LoaderTest, ADelayedSimpleLoadGoesBehindAFadeAfterItsDelay) {
    // The scene name and the delay are set inside the batch, so they are in place before the
    // component begins to count.
    engine::World::BeginBatch();
    auto* delayed = World::CreateObject("Delay")->AddComponent<game::LoadSceneDelaySimple>();
    delayed->nextScene = "Menu";
    delayed->delay = 2.f;
    engine::World::EndBatch();
    // The delay of 2 seconds equals 120 frames. The load must not have begun at that point and
    // must have begun two frames later, which pins the delay from both sides.
    Frames(120);
    EXPECT_FALSE(Manager::IsLoadingScene());
    Frames(2);
    EXPECT_TRUE(Manager::IsLoadingScene());
    EXPECT_NE(Manager::fadeIn.Get(), nullptr);
    ASSERT_TRUE(RunFor(1.0, [] { return World::SceneName() == "Menu"; }));
    EXPECT_EQ(CountNamed("Canvas Loader 1(Clone)") + CountNamed("Canvas Loader 2(Clone)"), 0)
        << "the direct form shows no loading screen";
}

} // namespace
