// The touch sticks of the shipped "GUI" template in a level with the shipped tank, on a 1280 x 720
// screen: the movement stick takes the lower left (0..640 x 0..600 pixels from the bottom left), the
// look stick the right from 150 to 610 pixels up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Services.h"
#include "engine/ui/Gui.h"
#include "engine/ui/GuiTexture.h"
#include "game/core/manager/GUIManager.h"
#include "game/player/Pad.h"
#include "tests/game/player/TankFixture.h"

using engine::InputScript;
using game::Manager;
using game::Pad;

namespace {

constexpr glm::vec2 kOnMovePad{200.f, 200.f};
constexpr glm::vec2 kOnLookPad{1000.f, 300.f};
// Below the look stick, beside the movement stick: on no stick at all.
constexpr glm::vec2 kOnNoPad{900.f, 60.f};

class PadTest : public test::TankFixture {
protected:
    void StartOnPhone() {
        engine::Services::SetMobileOverride(true);
        StartParked();
    }
    Pad* move() const { return manager->dpad.Get(); }
    Pad* look() const { return manager->rpad.Get(); }
    static std::string NameOf(const Pad* pad) { return pad ? pad->GetObject().Name() : "none"; }
    static glm::vec2 KnobCentre(const Pad* pad) {
        const glm::vec4& r = pad->anchor2.rect;
        return {r.x + r.z * 0.5f, static_cast<float>(engine::Screen::Height()) - (r.y + r.w * 0.5f)};
    }
};

TEST_F(PadTest, TheHolderHandsTheMovementAndLookSticksToTheManager) {
    StartOnPhone();
    EXPECT_EQ(NameOf(move()), "Move Pad") << "every stick also writes itself as dpad when it is created";
    EXPECT_EQ(NameOf(look()), "Look Pad");
}

TEST_F(PadTest, SizesDoubleOnScreensAtLeast960PixelsWide) {
    struct Case {
        int width;
        glm::vec4 moveArea;
        float anchorSize;
        float knobTravel;
    };
    const std::vector<Case> cases = {
        {1280, {0.f, 0.f, 640.f, 600.f}, 120.f, 60.f},
        {960, {0.f, 0.f, 640.f, 600.f}, 120.f, 60.f},
        {854, {0.f, 0.f, 320.f, 300.f}, 60.f, 30.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Restart();
        engine::Screen::SetSize(c.width, 480);
        StartOnPhone();
        ASSERT_NE(move(), nullptr);
        EXPECT_EQ(move()->gui->PixelRect(), c.moveArea);
        for (const game::PadAnchor* a : {&move()->anchor, &move()->anchor2}) {
            EXPECT_FLOAT_EQ(a->rect.z, c.anchorSize);
            EXPECT_FLOAT_EQ(a->rect.w, c.anchorSize);
        }
        EXPECT_FLOAT_EQ(Pad::KnobTravel(), c.knobTravel);
    }
}

TEST_F(PadTest, TwoFingersOnTheTwoSticksAreFollowedIndependently) {
    StartOnPhone();
    const glm::vec3 viewBefore = ViewForward();
    InputScript::TouchDown(1, kOnLookPad);
    InputScript::TouchDown(2, kOnMovePad);
    Frames(1);
    EXPECT_TRUE(move()->isActive);
    EXPECT_TRUE(look()->isActive);
    EXPECT_EQ(move()->fingerId, 2);
    EXPECT_EQ(look()->fingerId, 1);
    EXPECT_EQ(look()->initialTouchPos, kOnLookPad);
    EXPECT_EQ(move()->initialTouchPos, kOnMovePad);

    // The movement finger pushes right, the look finger drags left: each stick sees only its own.
    InputScript::TouchMove(2, kOnMovePad + glm::vec2(80.f, 0.f));
    InputScript::TouchMove(1, kOnLookPad - glm::vec2(128.f, 0.f));
    // The rig was made with the tank, before the sticks, so it reads them a frame later.
    Frames(2);
    EXPECT_EQ(move()->position, kOnMovePad + glm::vec2(80.f, 0.f));
    EXPECT_EQ(look()->position, kOnLookPad - glm::vec2(128.f, 0.f));
    EXPECT_EQ(look()->touch.fingerId, 1) << "the camera reads the followed finger's touch";
    EXPECT_NEAR(Manager::GetAngleDotCrossed(viewBefore, ViewForward()), -48.f, 1e-2f)
        << "128 pixels of a 1280-pixel screen turn the view 48 degrees";
    EXPECT_LT(engine::math::Angle(hull()->movingDirection, ViewRight()), 0.5f) << "pushed right: steer right";

    // Lifting one finger lets go of its own stick only.
    InputScript::TouchUp(2, kOnMovePad + glm::vec2(80.f, 0.f));
    Frames(1);
    EXPECT_FALSE(move()->isActive);
    EXPECT_EQ(move()->fingerId, -1);
    EXPECT_TRUE(look()->isActive);
}

TEST_F(PadTest, OnlyATouchThatBeginsOnAStickIsCaught) {
    struct Case {
        const char* what;
        glm::vec2 down;
        glm::vec2 slideTo;
        bool isMoveCaught;
        bool isLookCaught;
    };
    const std::vector<Case> cases = {
        {"begins on no stick and slides onto the look stick", kOnNoPad, kOnLookPad, false, false},
        {"begins on no stick and slides onto the movement stick", kOnNoPad, kOnMovePad, false, false},
        {"begins on the movement stick and slides onto the look stick", kOnMovePad, kOnLookPad, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        StartOnPhone();
        InputScript::TouchDown(3, c.down);
        Frames(1);
        InputScript::TouchMove(3, c.slideTo);
        Frames(2);
        EXPECT_EQ(move()->isActive, c.isMoveCaught);
        EXPECT_EQ(look()->isActive, c.isLookCaught);
        EXPECT_EQ(look()->fingerId, c.isLookCaught ? 3 : -1);
    }
}

TEST_F(PadTest, ALiftedFingerReleasesItsStickWhichFadesOutAndCatchesAgain) {
    StartOnPhone();
    InputScript::TouchDown(1, kOnMovePad);
    Frames(30);
    EXPECT_FLOAT_EQ(move()->anchor.alpha, move()->anchor.maxAlpha) << "faded in while held";
    InputScript::TouchUp(1, kOnMovePad);
    Frames(1);
    EXPECT_FALSE(move()->isActive);
    EXPECT_FALSE(move()->latching);
    EXPECT_EQ(move()->fingerId, -1);
    // Out at 4 per second: the base (the higher of the two limits rules the knob) is gone in at most
    // maxAlpha / 4 seconds.
    Frames(static_cast<int>(move()->anchor2.maxAlpha / 4.f * 60.f) + 1);
    EXPECT_EQ(move()->anchor.alpha, 0.f);
    EXPECT_EQ(move()->anchor2.alpha, 0.f);

    // A finger cancelled by the platform lets go the same way; a new touch is caught again.
    InputScript::TouchDown(2, kOnMovePad + glm::vec2(50.f, 0.f));
    Frames(1);
    EXPECT_EQ(move()->fingerId, 2);
    EXPECT_EQ(move()->initialTouchPos, kOnMovePad + glm::vec2(50.f, 0.f));
    InputScript::TouchCancel(2);
    Frames(1);
    EXPECT_EQ(move()->fingerId, -1);
    EXPECT_FALSE(move()->isActive);
}

TEST_F(PadTest, ATouchThatBeginsWhileThePlayerCannotSteerIsIgnoredAfterwardsToo) {
    StartOnPhone();
    manager->Pause(true);
    InputScript::TouchDown(1, kOnMovePad);
    Frames(1);
    manager->Pause(false);
    Frames(3);
    EXPECT_FALSE(move()->isActive);
    EXPECT_EQ(move()->fingerId, -1);
}

TEST_F(PadTest, TheKnobStaysWithinItsTravelWhileTheHeadingFollowsTheWholeDrag) {
    StartOnPhone();
    InputScript::TouchDown(1, kOnMovePad);
    Frames(1);
    InputScript::TouchMove(1, kOnMovePad + glm::vec2(120.f, 160.f)); // 200 pixels away
    Frames(1);
    EXPECT_EQ(move()->GetDirection(), glm::vec3(120.f, 0.f, 160.f));
    const glm::vec2 knob = KnobCentre(move());
    EXPECT_NEAR(glm::distance(knob, kOnMovePad), 60.f, 1e-3f);
    EXPECT_NEAR(knob.x - kOnMovePad.x, 36.f, 1e-3f) << "towards the finger";
    const glm::vec4& base = move()->anchor.rect;
    EXPECT_FLOAT_EQ(base.x + base.z * 0.5f, kOnMovePad.x) << "the base stays where the touch began";
    EXPECT_EQ(engine::Gui::Color(), glm::vec4(1.f)) << "the sticks leave the GUI colour white for the next drawer";

    // Within the travel the knob is right under the finger.
    InputScript::TouchMove(1, kOnMovePad + glm::vec2(-20.f, 10.f));
    Frames(1);
    EXPECT_NEAR(glm::distance(KnobCentre(move()), kOnMovePad + glm::vec2(-20.f, 10.f)), 0.f, 1e-3f);
}

} // namespace
