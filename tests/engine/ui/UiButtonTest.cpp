/*
 * Drives one button with scripted mouse and touch input and checks which probe handlers run and in
 * what order. SetUp builds a screen whose root records the calls; the tests then press, move or
 * release a pointer and look at the log through Calls(). The log keeps growing within a test, so
 * later expectations repeat the earlier entries unless it is cleared in between.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/InputScript.h"
#include "engine/ui/Button.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::Button;
using engine::HandlerBinding;
using engine::InputScript;
using engine::Object;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

HandlerBinding Bind(const char* method, HandlerBinding::Argument argument = {}) {
    HandlerBinding b;
    b.method = method;
    b.argument = std::move(argument);
    return b;
}

// A screen whose root carries the probe, with a brake button bound press -> Halt(true),
// release -> Halt(false) and click -> Hit(), as templates bind them.
class UiButtonTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The bindings are filled in while the batch is open, so they are in place before the
        // creation hooks run.
        World::BeginBatch();
        screen = MakeCanvas("Screen");
        screen->AddComponent<uitest::UiProbe>()->label = "screen";
        // Centred on (640, 360), the button covers x 540..740 and y 310..410: (650, 370) and (600,
        // 340) hit it, (100, 100) misses.
        Object* b = MakeElement("Brake", screen, {0.5f, 0.5f}, {0, 0}, {200, 100});
        button = b->AddComponent<Button>();
        button->onPress.bindings = {Bind("UiProbe.Halt", true)};
        button->onRelease.bindings = {Bind("UiProbe.Halt", false)};
        button->onClick.bindings = {Bind("UiProbe.Hit")};
        World::EndBatch();
    }
    Object* screen = nullptr;
    Button* button = nullptr;
};

TEST_F(UiButtonTest, PressReleaseAndClickCallTheirOwnHandlers) {
    MouseDown({640, 360});
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)"));
    MouseUp({650, 370});
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)", "screen.Halt(false)", "screen.Hit()"));
}

TEST_F(UiButtonTest, ReleasingElsewhereReleasesWithoutAClick) {
    MouseDown({640, 360});
    InputScript::MoveMouseTo({100, 100});
    Frames(1);
    MouseUp({100, 100});
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)", "screen.Halt(false)"));
}

TEST_F(UiButtonTest, AButtonThatStopsBeingInteractableStillGetsItsRelease) {
    MouseDown({640, 360});
    // The release still goes to the button that took the press, so Halt(true) gets its Halt(false)
    // and the brake cannot stick; only the click is withheld.
    button->SetInteractable(false);
    MouseUp({640, 360});
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)", "screen.Halt(false)"));
}

TEST_F(UiButtonTest, TouchesPressAndClickLikeTheMouse) {
    InputScript::TouchDown(3, {600, 340});
    Frames(1);
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)"));
    InputScript::TouchUp(3, {600, 340});
    Frames(1);
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)", "screen.Halt(false)", "screen.Hit()"));

    // A cancelled touch lets go without a click.
    Calls().clear();
    InputScript::TouchDown(4, {600, 340});
    Frames(1);
    InputScript::TouchCancel(4);
    Frames(1);
    EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)", "screen.Halt(false)"));
}

TEST_F(UiButtonTest, PointersOffTheButtonDoNothing) {
    Click({100, 100});
    EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(UiButtonTest, CodeListenersRunAfterTheBoundHandlers) {
    int clicks = 0;
    // The check runs inside the click, when Hit must already be logged; the counter proves that
    // the listener ran at all.
    button->onClick.AddListener([&] {
        ++clicks;
        EXPECT_THAT(Calls(), ElementsAre("screen.Halt(true)", "screen.Halt(false)", "screen.Hit()"));
    });
    Click({640, 360});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiButtonTest, AClickHandlerMayDeactivateItsOwnScreen) {
    button->onClick.AddListener([this] { screen->SetActive(false); });
    Click({640, 360});
    EXPECT_FALSE(screen->ActiveInHierarchy());
    // Hit was logged before the listener hid the screen, so the first click counts; this one finds
    // the screen inactive and leaves the count at 1.
    Click({640, 360});
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "screen.Hit()"), 1);
}

} // namespace
