/*
 * Puts the play HUD in a running level and checks what it shows and what its controls do to the
 * clock, the pause screen and the tank. A helper builds the scene, a manager and a live tank, then
 * steps frames until the HUD is up; the tests click, call its methods or step further frames and
 * read the state back. One test goes without a level, to see which updates still happen there.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/render/Material.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/player/Tank.h"
#include "tests/game/screens/ScreenFixture.h"

using engine::Clock;
using engine::World;
using game::CanvasPlay;
using game::Manager;

namespace {

// The HUD in a level scene, with the tank's unit standing in for the tank.
class CanvasPlayTest : public test::ScreenFixture {
protected:
    // The live tank is set before the frames run, because the HUD comes up during them: at 60
    // frames a second, 61 is one past the second it waits. EXPECT_TRUE does not stop the test, so
    // the HUD is returned even if it is not up.
    CanvasPlay* HudInLevel(const std::string& scene = "Level - 4") {
        World::BuildScene(scene);
        manager = MakeManager(SceneType::Game);
        game::Entity* tank = MakeUnit(Tank());
        tank->isAlive = true;
        manager->user = tank;
        Frames(61);
        CanvasPlay* hud = Manager::canvasPlay.Get();
        EXPECT_TRUE(IsUp(hud)) << "the HUD comes up a second after the level starts";
        return hud;
    }
    static glm::vec3 Corner(CanvasPlay* hud, bool left) {
        return (left ? hud->crosshairBL : hud->crosshairBR)->GetNode().LocalPosition();
    }
    Manager* manager = nullptr;
};

TEST_F(CanvasPlayTest, ShowsTheLevelNameAndNeverBringsBackAStrikeButtonFromBefore) {
    CanvasPlay* hud = HudInLevel();
    EXPECT_EQ(TextOf(hud, "Level/Label"), "Level - 4");
    EXPECT_TRUE(IsActive(hud, "Level"));
    EXPECT_FALSE(IsActive(hud, "Hammerfall")) << "hidden until the strike shows it";

    // A strike shown late in one level must not come up with the HUD of the next.
    for (bool show : {false, true}) {
        // Switched on by hand, as a late strike would leave it. Set(false) and Set(true) must each
        // clear it.
        hud->GetSateliteButton()->GetObject().SetActive(true);
        hud->Set(show);
        EXPECT_FALSE(IsActive(hud, "Hammerfall")) << "after Set(" << show << ")";
        Frames(30);
    }
    hud->Set(false);
    EXPECT_FALSE(Part(hud, "Level")->ActiveSelf());
}

TEST_F(CanvasPlayTest, ThePauseButtonPausesOnlyWhenTheManagerAccepts) {
    struct Case {
        const char* what;
        std::function<void(Manager&)> setup;
    };
    const Case refused[] = {
        {"tank destroyed", [](Manager& m) { m.user->isAlive = false; }},
        {"level ended", [](Manager& m) { m.hasEnded = true; }},
        {"pausing prohibited", [](Manager& m) { m.isPauseProhibited = true; }},
        // A new scene's fade-in: the toggle's own checks pass, the manager refuses.
        {"fade still on screen", [](Manager&) { Manager::SetFadeIn(0.35f, true); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh level, or the condition broken by the one before could cause the
        // refusal.
        Restart();
        CanvasPlay* hud = HudInLevel();
        c.setup(*manager);
        Click(hud, "Pause");
        Frames(20);
        EXPECT_FALSE(manager->isPaused);
        EXPECT_EQ(Clock::TimeScale(), 1.f);
        EXPECT_FALSE(IsUp(Manager::canvasPause.Get()));
    }

    Restart();
    CanvasPlay* hud = HudInLevel();
    Click(hud, "Pause");
    EXPECT_TRUE(manager->isPaused);
    EXPECT_EQ(Clock::TimeScale(), 0.f);
    Frames(20);
    EXPECT_TRUE(IsUp(Manager::canvasPause.Get())) << "the pause screen animates in while time stands still";
    hud->ToggleCanvasPause();
    EXPECT_FALSE(manager->isPaused);
    EXPECT_EQ(Clock::TimeScale(), 1.f);
    EXPECT_FALSE(Manager::canvasPause->entity->flag);
}

TEST_F(CanvasPlayTest, ShotsSpreadTheLowerCornersByOneAmountAtMostAndTheyPullBackOnceShown) {
    CanvasPlay* hud = HudInLevel();
    const glm::vec3 restLeft = Corner(hud, true), restRight = Corner(hud, false);
    Frames(40);
    EXPECT_TRUE(hud->canPullbackCrosshair) << "the show clip has come back";

    // With the pull-back off, the offset stays put for an exact comparison. Two shots of 300 leave
    // each corner 300 out and 300 down, not 600.
    hud->canPullbackCrosshair = false;
    hud->SplashCrosshair(300);
    hud->SplashCrosshair(300);
    EXPECT_EQ(Corner(hud, true), restLeft + glm::vec3(-300, -300, 0));
    EXPECT_EQ(Corner(hud, false), restRight + glm::vec3(300, -300, 0));

    hud->canPullbackCrosshair = true;
    Frames(6);
    // The offset starts at the diagonal of 300 by 300, about 424, so a length between 100 and 300
    // after six frames shows a gradual return, not a jump.
    const float halfway = glm::length(Corner(hud, true) - restLeft);
    EXPECT_GT(halfway, 100.f);
    EXPECT_LT(halfway, 300.f);
    Frames(60);
    EXPECT_NEAR(glm::length(Corner(hud, true) - restLeft), 0.f, 0.1f);
    EXPECT_NEAR(glm::length(Corner(hud, false) - restRight), 0.f, 0.1f);

    hud->Set(false);
    EXPECT_FALSE(hud->canPullbackCrosshair);
    // The end of the show clip switches the pull-back on only after the clip has come back.
    hud->InitialAnimDone();
    EXPECT_FALSE(hud->canPullbackCrosshair);
    // This call arms the switch and InitialAnimDone uses it up: the same call that did nothing
    // above now turns the pull-back on and clears hasAnimGoneBack.
    hud->HasAnimGoneBack();
    hud->InitialAnimDone();
    EXPECT_TRUE(hud->canPullbackCrosshair);
    EXPECT_FALSE(hud->hasAnimGoneBack);
}

TEST_F(CanvasPlayTest, TheBrakeButtonHoldsTheBrakeAndTheHullPartsWearTheTanksColours) {
    CanvasPlay* hud = HudInLevel();
    game::Tank* tank = Manager::GetTank();
    ASSERT_NE(tank, nullptr);
    engine::Object* brake = Part(hud, "Brake");
    // The layout has to be current before the bounds are read. Averaging x with z and y with w
    // puts the mouse in the middle of the button.
    engine::UiSystem::Layout();
    const glm::vec4 b = engine::UiSystem::FrameOf(*brake)->ScreenBounds();
    engine::InputScript::MoveMouseTo({(b.x + b.z) / 2.f, (b.y + b.w) / 2.f});
    engine::InputScript::PressMouseButton(engine::MouseButton::Left);
    Frames(1);
    EXPECT_TRUE(tank->isHalt);
    EXPECT_TRUE(tank->isHaltingWithUI) << "held from the HUD, the keyboard leaves it alone";
    engine::InputScript::ReleaseMouseButton(engine::MouseButton::Left);
    Frames(1);
    EXPECT_FALSE(tank->isHalt);
    EXPECT_FALSE(tank->isHaltingWithUI);

    // The loops below index both lists in step, so a size mismatch has to stop the test here.
    ASSERT_EQ(tank->hpHudMat.size(), hud->baseCenter.size());
    // Each part gets its own blue, 0, 0.1, 0.2 and so on, so a part coloured from the wrong
    // material would not match.
    for (size_t i = 0; i < tank->hpHudMat.size(); ++i)
        tank->hpHudMat[i]->SetColor({0.f, 0.f, 0.1f * i, 1.f});
    Frames(1);
    for (size_t i = 0; i < hud->baseCenter.size(); ++i)
        EXPECT_EQ(hud->baseCenter[i]->Color(), tank->hpHudMat[i]->GetColor("_Color")) << i;
}

TEST_F(CanvasPlayTest, OutsideALevelTheCrosshairColourIsStillCopied) {
    MakeManager(SceneType::Menu);
    CanvasPlay* hud = Manager::GetCanvasPlay();
    hud->crosshair->SetColor({1.f, 0.f, 0.f, 1.f});
    const glm::vec4 partColour{0.2f, 0.3f, 0.4f, 1.f};
    hud->baseCenter[0]->SetColor(partColour);
    Frames(1);
    EXPECT_EQ(CanvasPlay::crosshairCol, glm::vec4(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(hud->baseCenter[0]->Color(), partColour) << "the hull parts follow the tank in a level only";
    EXPECT_FALSE(IsActive(hud, "Warning Arrow")) << "no enemy is marked nearest";
}

} // namespace
