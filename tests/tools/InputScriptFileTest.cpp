/*
 * Tests the text scripts that drive a headless run, from parsing to what the engine's input
 * reports in each frame. A script is parsed once, then fed the clock's time ahead of every engine
 * step, so each check depends on exactly how many frames have run. The last test covers scripts
 * that must be refused as a whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "tests/support/WorldFixture.h"
#include "tools/headless/InputScriptFile.h"

using engine::Input;
using engine::Key;
using engine::MouseButton;
using headless::InputScriptFile;

namespace {

class InputScriptFileTest : public test::WorldFixture {
protected:
    // Feeds and steps one frame, as the headless run does.
    void Frame() {
        // Feeding comes before the step, so an event due at the current time is seen by the frame
        // about to run.
        script.Feed(engine::Clock::RealTimeSinceStartup());
        Frames(1);
    }
    // Steps until the frame that began at `time`.
    void RunTo(double time) {
        // The small slack absorbs rounding in the summed 1/60 s steps, which could otherwise run
        // one frame too many. The frame at the given time itself has not run on return, hence the
        // Frame() that follows most calls.
        while (engine::Clock::RealTimeSinceStartup() + 1e-9 < time)
            Frame();
    }
    InputScriptFile script;
};

TEST_F(InputScriptFileTest, EachEventReachesTheInputAtItsTimeWithLayoutPointsOnTheScreen) {
    engine::InputScript::SetScreenSize(1280, 720);
    std::string error;
    // Also covers a comment, a blank line, a double space inside typed text, a Windows line end
    // and a point on the screen's right edge.
    ASSERT_TRUE(script.Parse("# the events, not in time order\n"
                             "\n"
                             "1.0 click 100 600\n"
                             "0.5 hold W 0.25\n"
                             "2.0 key Escape\n"
                             "3.0 text Commander  Two\n"
                             "4.0 touch 1 down 1280 0\n"
                             "4.5 touch 1 up 1280 0\r\n",
                             "test.txt", error))
        << error;
    // The latest event counts, wherever its line stands.
    EXPECT_DOUBLE_EQ(script.EndTime(), 4.5);

    RunTo(0.5);
    EXPECT_FALSE(Input::GetKey(Key::W));
    Frame();
    EXPECT_TRUE(Input::GetKey(Key::W));
    RunTo(0.75);
    EXPECT_TRUE(Input::GetKey(Key::W)) << "held for the whole quarter second";
    Frame();
    EXPECT_FALSE(Input::GetKey(Key::W));

    RunTo(1.0);
    Frame();
    // The layout counts from the top left, the input from the bottom left.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100.f, 120.f));
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Left)) << "a click lets go one frame later";

    RunTo(2.0);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));

    RunTo(3.0);
    Frame();
    EXPECT_EQ(Input::TextThisFrame(), "Commander  Two");

    RunTo(4.0);
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // The top edge is y 0 in the layout and 720 in the input.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(1280.f, 720.f));
    RunTo(4.5);
    // The first frame takes in the lift, and the touch is gone from the second.
    Frame();
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputScriptFileTest, LayoutPointsScaleWithTheScreen) {
    engine::InputScript::SetScreenSize(640, 360);
    // Half the layout's size each way: x is 640 / 2 = 320, and y is (720 - 180) / 2 = 270 from the
    // bottom.
    EXPECT_EQ(headless::LayoutToScreen({640.f, 180.f}), glm::vec2(320.f, 270.f));
    // The screen size is shared by the whole process, so it is put back for other tests.
    engine::InputScript::SetScreenSize(1280, 720);
}

TEST_F(InputScriptFileTest, AFaultyLineIsNamedByFileAndLineAndNothingOfTheScriptIsKept) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"soon click 1 2", "game time"},
        {"-1 click 1 2", "game time"},
        {"1.0", "missing"},
        {"1.0 jump", "unknown event \"jump\""},
        {"1.0 click 1", "1280x720"},
        {"1.0 click 1281 5", "1280x720"},
        {"1.0 click 5 -1", "1280x720"},
        {"1.0 key", "key name"},
        {"1.0 key NoSuchKey", "no key is called \"NoSuchKey\""},
        {"1.0 hold W", "seconds"},
        {"1.0 hold W 0", "above 0"},
        {"1.0 hold W x", "above 0"},
        {"1.0 text", "text to type"},
        {"1.0 text ", "text to type"},
        {"1.0 touch 1 sideways 5 5", "down, move or up"},
        {"1.0 touch -1 down 5 5", "finger"},
        {"1.0 touch 1 down 5", "1280x720"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(script.Parse(std::string("1.0 key W\n") + c.line + "\n", "my.txt", error)) << c.line;
        // rfind from position 0 can only match at the start, so this checks the prefix.
        EXPECT_EQ(error.rfind("my.txt:2: ", 0), 0u) << c.line << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << ": " << error;
        EXPECT_DOUBLE_EQ(script.EndTime(), 0.0) << c.line;
    }
    // Key names are the engine's, in any case.
    std::string error;
    EXPECT_TRUE(script.Parse("0 key escape\n0 hold leftshift 1\n0 key F11\n", "ok.txt", error)) << error;
    // The hold begins at 0 and lasts 1 s, so its release sets the end.
    EXPECT_DOUBLE_EQ(script.EndTime(), 1.0);
    EXPECT_FALSE(script.Load(tempDir / "absent.txt", error));
    EXPECT_NE(error.find("absent.txt"), std::string::npos) << error;
}

} // namespace
