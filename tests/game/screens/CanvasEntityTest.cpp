#include <gtest/gtest.h>

#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/CanvasGroup.h"
#include "game/screens/CanvasCredit.h"
#include "game/screens/CanvasSideNotice.h"
#include "game/screens/LoadScene.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::CanvasAnimator;
using engine::World;
using game::CanvasCredit;
using game::CanvasEntity;
using game::Manager;

namespace {

// The show-and-hide states every screen shares, on two real screens: the credits (an ordinary
// screen) and the side notice (a side panel, which stays in the scene graph when hidden).
class CanvasEntityTest : public test::ScreenFixture {
protected:
    // As the preloader leaves it: made, then hidden at once.
    CanvasCredit* HiddenCredits() {
        CanvasCredit* credits = Manager::GetCanvasCredit();
        Manager::SetAllCanvas(false, true);
        return credits;
    }
    template <class Screen> static CanvasAnimator* Anim(const Screen* screen) {
        return screen->entity->anim.Get();
    }
};

TEST_F(CanvasEntityTest, ShowsThroughItsClipAndLeavesTheSceneGraphAtTheEndOfTheHideClip) {
    CanvasCredit* credits = HiddenCredits();
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(IsDown(credits));

    credits->Set(true);
    EXPECT_TRUE(IsUp(credits));
    EXPECT_TRUE(Anim(credits)->GetBool("Show"));
    Frames(30);
    EXPECT_FLOAT_EQ(credits->GetComponent<engine::CanvasGroup>()->alpha, 1.f) << "the show clip has played";

    credits->Set(false);
    EXPECT_FALSE(credits->entity->flag);
    EXPECT_FALSE(credits->GetComponent<engine::CanvasGroup>()->interactable)
        << "on its way out it may lie over the screen that replaces it";
    Frames(6);
    EXPECT_TRUE(credits->GetObject().ActiveInHierarchy()) << "still hiding";
    Frames(12);
    EXPECT_TRUE(IsDown(credits));
}

TEST_F(CanvasEntityTest, ShowingIsRefusedWhileASceneLoadIsUnderWay) {
    CanvasCredit* credits = HiddenCredits();
    Manager::loader = World::CreateObject("Scene Loader")->AddComponent<game::LoadScene>();
    credits->Set(true);
    EXPECT_TRUE(IsDown(credits));
    EXPECT_FALSE(Anim(credits)->GetBool("Show"));
}

TEST_F(CanvasEntityTest, ShownAgainBeforeTheHideClipEndsItStays) {
    CanvasCredit* credits = HiddenCredits();
    credits->Set(true);
    Frames(30);
    credits->Set(false);
    Frames(4);
    credits->Set(true);
    // The late end-of-hide event finds the flag set and leaves the screen where it is.
    Frames(60);
    EXPECT_TRUE(IsUp(credits));
    EXPECT_FLOAT_EQ(credits->GetComponent<engine::CanvasGroup>()->alpha, 1.f);
}

TEST_F(CanvasEntityTest, HiddenBeforeItsShowBeganItGoesAtOnce) {
    // Made outside the preloader and hidden in the same frame: no hide clip is coming to take it away.
    CanvasCredit* credits = Manager::GetCanvasCredit();
    credits->Set(true);
    credits->Set(false);
    EXPECT_TRUE(IsDown(credits));
}

TEST_F(CanvasEntityTest, AllScreensHideReachesAScreenStillHidingButNotOneThatHasFinished) {
    CanvasCredit* credits = HiddenCredits();
    int calls = 0;
    credits->entity->setDelegate = [&](bool) { ++calls; };
    credits->entity->Activate(true);
    Frames(30);
    credits->entity->Activate(false);
    Frames(2);
    Manager::SetAllCanvas(false, false);
    EXPECT_EQ(calls, 1) << "hiding: still active, so reached";
    Frames(30);
    Manager::SetAllCanvas(false, false);
    EXPECT_EQ(calls, 1) << "hidden: out of the scene graph, so skipped";
}

TEST_F(CanvasEntityTest, ForcedDownASidePanelRunsItsEndActionAndStaysActiveWithShowOff) {
    game::CanvasSideNotice* notice = Manager::GetCanvasSideNotice();
    ASSERT_NE(notice, nullptr);
    int ended = 0;
    notice->entity->onAnimEnd = [&] { ++ended; };
    // A long notice, so that the panel's own close does not hide it while the test repeats Set(true).
    notice->Init(100.f, "Header", "Text", {});
    Frames(45);
    notice->entity->ForceDeactivate();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(notice->GetObject().ActiveInHierarchy());
    EXPECT_FALSE(Anim(notice)->GetBool("Show")) << "hidden means Show off, so the panel slides out";
    Frames(30);
    EXPECT_FLOAT_EQ(notice->GetComponent<engine::CanvasGroup>()->alpha, 0.f);
}

TEST_F(CanvasEntityTest, RepeatingTheCurrentStateRestartsNothing) {
    // The side panels repeat Set(true) and Set(false) on every tick of their routines.
    game::CanvasSideNotice* notice = Manager::GetCanvasSideNotice();
    Manager::SetAllCanvas(false, true);
    int ended = 0;
    notice->entity->onAnimEnd = [&] { ++ended; };
    // A long notice, so that the panel's own close does not hide it while the test repeats Set(true).
    notice->Init(100.f, "Header", "Text", {});
    Frames(45);
    ASSERT_FALSE(Anim(notice)->IsPlaying());
    for (int i = 0; i < 30; ++i) {
        notice->Set(true);
        Frames(1);
        ASSERT_FALSE(Anim(notice)->IsPlaying()) << "frame " << i;
    }
    notice->Set(false);
    Frames(30);
    const float shownAfterHide = notice->GetComponent<engine::CanvasGroup>()->alpha;
    for (int i = 0; i < 30; ++i) {
        notice->Set(false);
        Frames(1);
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Anim(notice)->IsPlaying());
    EXPECT_FLOAT_EQ(notice->GetComponent<engine::CanvasGroup>()->alpha, shownAfterHide);
    EXPECT_FLOAT_EQ(shownAfterHide, 0.f);
}

} // namespace
