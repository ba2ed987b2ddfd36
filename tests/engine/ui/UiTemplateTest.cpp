/*
 * Builds a screen from JSON written to a temporary data root and checks that bindings, slider
 * values and animation events in the data reach the right probe with the right argument. The tests
 * call WriteScreen first, then Resources::Instantiate, then click, animate or read the errors. Two
 * probes, labelled root and panel, show in the log which object a handler was called on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/CanvasClip.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::Object;
using engine::Resources;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Screens built from template files, as the game builds them.
class UiTemplateTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Must follow the base SetUp, which prepares the temporary directory; from here on
        // template and clip names are looked up in it.
        Resources::SetDataRoot(tempDir);
    }
    void TearDown() override {
        Resources::SetDataRoot({});
        UiFixture::TearDown();
    }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path file = tempDir / relative;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before anything loads it.
        std::ofstream(file) << text;
    }
    // A screen with a button, a slider and an animator; `startClick` is the start button's click binding.
    void WriteScreen(const std::string& startClick, const std::string& fadeOutHandler = R"("UiProbe.HideSelf")") {
        // Both parameters are pasted into the JSON as they are, so they must be valid JSON values:
        // a quoted method name, or an object with method, target and argument. The show clip is
        // written inline, the hide clip is named and comes from its own file below.
        Write("templates/Canvas/Canvas Test.json", R"({
          "tag": "Canvas",
          "components": [ { "type": "Canvas", "sortOrder": 3 }, { "type": "UiProbe", "label": "root" },
                          { "type": "CanvasGroup" },
                          { "type": "CanvasAnimator", "hide": "Screen Fade Out",
                            "showClip": { "length": 0.2, "tracks": [ { "property": "alpha", "keys": [[0, 0], [0.2, 1]] } ],
                                          "events": [ { "time": 0.2, "handler": { "target": "Panel", "method": "UiProbe.Hit" } } ] } } ],
          "children": [ { "name": "Panel",
            "components": [ { "type": "RectTransform", "size": [400, 300] }, { "type": "UiProbe", "label": "panel" } ],
            "children": [
              { "name": "Start", "components": [
                  { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 50] },
                  { "type": "Image", "color": "#336699" },
                  { "type": "Button", "onClick": [ )" + startClick +
                                                       R"( ], "onPress": [ "UiProbe.Hit" ] } ] },
              { "name": "Volume", "components": [
                  { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [200, 30] },
                  { "type": "Slider", "maxValue": 10, "value": 4, "onValueChanged": [ "UiProbe.Delay" ] } ] } ] } ] })");
        // The file name has to match the animator's "hide" entry, which is how the clip is found.
        Write("animations/Screen Fade Out.json", R"({ "length": 0.1,
            "tracks": [ { "property": "alpha", "keys": [[0, 1], [0.1, 0]] } ],
            "events": [ { "time": 0.1, "handler": )" + fadeOutHandler + R"( } ] })");
    }
};

TEST_F(UiTemplateTest, BindingsFromDataReachTheirTargetsWithTheirArguments) {
    WriteScreen(R"({ "target": "Panel", "method": "UiProbe.Delay", "argument": 2 })");
    Object* screen = Resources::Instantiate("Canvas/Canvas Test");
    ASSERT_NE(screen, nullptr) << (FullLog().empty() ? "" : FullLog().back());
    // The panel spans x 440..840 and y 210..510 from the bottom. Start fills its lower left 100 x
    // 50, so this is the button's middle. The press binding names no target and lands on the
    // root's probe, although the panel's is nearer; the click names Panel and brings its own 2.
    Click({490, 235});
    EXPECT_THAT(Calls(), ElementsAre("root.Hit()", "panel.Delay(2)"));

    // Without a constant, a slider passes its own value.
    Calls().clear();
    auto* slider = screen->GetNode().Find("Panel/Volume")->GetObject().GetComponent<engine::Slider>();
    // The value 4 came from the data, and loading it called no handler: the log above holds no
    // Delay(4).
    EXPECT_FLOAT_EQ(slider->Value(), 4.f);
    slider->SetValue(7.5f);
    EXPECT_THAT(Calls(), ElementsAre("root.Delay(7.5)"));
}

TEST_F(UiTemplateTest, AnimationsFromDataShowAndHideTheScreen) {
    WriteScreen(R"("UiProbe.Hit")");
    Object* screen = Resources::Instantiate("Canvas/Canvas Test");
    ASSERT_NE(screen, nullptr);
    auto* anim = screen->GetComponent<engine::CanvasAnimator>();
    anim->SetBool("Show", true);
    // The event sits at the very end of the 0.2 second clip, so the frames must carry the
    // animation past its last key. The log then shows that it fired once, not on every later
    // frame.
    Frames(15);
    EXPECT_THAT(Calls(), ElementsAre("panel.Hit()"));
    anim->SetBool("Show", false);
    Frames(10);
    // The hide clip's event has no target and so goes to the root, whose HideSelf switches the
    // screen off once the fade is done.
    EXPECT_THAT(Calls(), ElementsAre("panel.Hit()", "root.HideSelf()"));
    EXPECT_FALSE(screen->ActiveSelf());
}

// A control or a clip event naming a method no class registers is refused when the data is read, with
// the file, the object and the field, as every other data error is: the game does not start on it.
TEST_F(UiTemplateTest, AnUnknownHandlerRefusesTheTemplateNamingFileObjectAndField) {
    struct Case {
        const char* what;
        std::string startClick;
        std::string fadeOutHandler;
        // Pieces that must all appear in the one error message; the full wording is left open.
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"a button's click", R"("UiProbe.Vanish")", R"("UiProbe.HideSelf")",
         {"templates/Canvas/Canvas Test.json", "Canvas Test/Panel/Start", "onClick[0]",
          "unknown UI handler \"UiProbe.Vanish\""}},
        {"a bound target's method", R"({ "target": "Panel", "method": "UiProbe.Vanish" })", R"("UiProbe.HideSelf")",
         {"Canvas Test/Panel/Start", "onClick[0]", "\"UiProbe.Vanish\""}},
        {"an event of a clip file", R"("UiProbe.Hit")", R"("UiProbe.Vanish")",
         {"templates/Canvas/Canvas Test.json", "(CanvasAnimator)", "hide:", "Screen Fade Out.json",
          "events[0].handler", "unknown UI handler \"UiProbe.Vanish\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Resources::SetDataRoot(tempDir); // and forget what the last case loaded
        // The clip file keeps its name while its handler changes. Without this, the last case
        // could get the clip cached with the valid HideSelf and find no error.
        engine::CanvasClip::ClearCache();
        WriteScreen(c.startClick, c.fadeOutHandler);
        EXPECT_EQ(Resources::Instantiate("Canvas/Canvas Test"), nullptr);
        const std::vector<std::string> errors = Resources::ValidateAll();
        // One mistake must give one error, even when it lies in a clip file that the template
        // refers to. The assertion also guards the access to errors[0] below.
        ASSERT_EQ(errors.size(), 1u);
        for (const std::string& part : c.named)
            EXPECT_THAT(errors[0], HasSubstr(part));
    }
}

TEST_F(UiTemplateTest, AnArgumentOfTheWrongKindIsADataError) {
    WriteScreen(R"({ "method": "UiProbe.Halt", "argument": 3 })");
    // Unlike an unknown method, a constant of the wrong type does not refuse the template: the
    // screen is still built. The mismatch, an int 3 for a bool parameter, is logged without the
    // button ever being clicked.
    ASSERT_NE(Resources::Instantiate("Canvas/Canvas Test"), nullptr);
    EXPECT_TRUE(Logged("\"UiProbe.Halt\""));
    EXPECT_TRUE(Logged("takes a bool but is given an int"));
}

} // namespace
