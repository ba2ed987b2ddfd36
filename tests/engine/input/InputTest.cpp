/*
 * Drives keyboard, mouse, touch and text input through whole world frames and checks what the game
 * reads back in each. The first group of tests queues changes with InputScript; the second pushes
 * SDL events that the installed EventPump drains, and both end at the same Input getters. A test
 * scripts its changes, runs a frame with Frames, and only then reads, because a change takes
 * effect at the start of a frame. Edges such as key down, key up, Began and Ended last one frame,
 * so many tests step once more to see them go.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/EventPump.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "tests/support/WorldFixture.h"

using engine::Input;
using engine::InputScript;
using engine::Key;
using engine::MouseButton;
using engine::Touch;
using engine::TouchPhase;

namespace {

class InputTest : public test::WorldFixture {};

// One key's three answers compared as a single value, so a wrong combination such as down without
// held fails too. The tables below fill it by position: held, down, up.
struct KeyState {
    bool held, down, up;
    bool operator==(const KeyState&) const = default;
};

KeyState StateOf(Key k) {
    return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)};
}

// Lets gtest print the named flags when a comparison fails. It must stay in the namespace of
// KeyState, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const KeyState& s) {
    return os << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}

// On the press frame held is already true beside down, and on the release frame it is already
// false beside up. Each key ends fully released, so the next one in the list starts from rest.
TEST_F(InputTest, KeyIsDownThenHeldThenUpAcrossThreeFrames) {
    for (Key key : {Key::W, Key::A, Key::S, Key::D, Key::LeftShift, Key::Space, Key::Escape, Key::Return,
                    Key::Backspace, Key::F11, Key::UpArrow, Key::LeftArrow}) {
        SCOPED_TRACE(std::string(engine::KeyName(key)));
        InputScript::PressKey(key);
        Frames(1);
        EXPECT_EQ(StateOf(key), (KeyState{true, true, false}));
        Frames(1);
        EXPECT_EQ(StateOf(key), (KeyState{true, false, false}));
        InputScript::ReleaseKey(key);
        Frames(1);
        EXPECT_EQ(StateOf(key), (KeyState{false, false, true}));
        Frames(1);
        EXPECT_EQ(StateOf(key), (KeyState{false, false, false}));
    }
}

TEST_F(InputTest, ChangesBetweenFramesAreNeverLost) {
    // The script runs once, after the optional held start; frames then lists the expected state of
    // the space key for each frame that follows, with no further input.
    struct Case {
        const char* name;
        bool startHeld;
        std::function<void()> script;
        std::vector<KeyState> frames;
    };
    // A frame shows one edge of a key at most. A tap therefore gives down in frame 1 and its
    // release waits for frame 2; release and press while held gives up first, then down. A second
    // press of a key that is already down adds no edge, so frame 2 of the last case is plain held.
    const std::vector<Case> cases = {
        {"tap: press and release before one frame",
         false,
         [] { InputScript::TapKey(Key::Space); },
         {{true, true, false}, {false, false, true}, {false, false, false}}},
        {"release and press again while held",
         true,
         [] {
             InputScript::ReleaseKey(Key::Space);
             InputScript::PressKey(Key::Space);
         },
         {{false, false, true}, {true, true, false}, {true, false, false}}},
        {"repeated presses read as one",
         false,
         [] {
             InputScript::PressKey(Key::Space);
             InputScript::PressKey(Key::Space);
         },
         {{true, true, false}, {true, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one key and one world, and some leave the key held. Without the reset
        // the next case would start from that state.
        Input::Reset();
        if (c.startHeld) {
            InputScript::PressKey(Key::Space);
            // Uses up the down edge of the starting press, so that the expected frames begin with
            // the key merely held.
            Frames(1);
        }
        c.script();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Frames(1);
            EXPECT_EQ(StateOf(Key::Space), c.frames[i]) << "frame " << i + 1;
        }
    }
}

// Everything a frame reads was decided at its start: a change made mid-frame waits for the next one.
TEST_F(InputTest, StateHoldsForTheWholeFrame) {
    InputScript::PressKey(Key::W);
    Frames(1);
    InputScript::ReleaseKey(Key::W);
    InputScript::MoveMouseBy({50.f, 0.f});
    // The release and the motion are queued but no frame has run since, so the getters still give
    // the old state. After the next frame the 50 pixels read as 5.
    EXPECT_TRUE(Input::GetKey(Key::W));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);
    Frames(1);
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 5.f);
}

TEST_F(InputTest, MouseAxesAreTenthsOfThisFramesPixelsPositiveRightAndUp) {
    struct Case {
        std::vector<glm::vec2> moves;
        float x, y;
    };
    // In the last case the x moves sum to 4 + 6 - 2 = 8 pixels, read as 0.8, and the y moves to 1
    // + 1 + 8 = 10, read as 1.
    const Case cases[] = {
        {{{30.f, 0.f}}, 3.f, 0.f},
        {{{0.f, 20.f}}, 0.f, 2.f},
        {{{-15.f, -5.f}}, -1.5f, -0.5f},
        // Several motion events in one frame add up.
        {{{4.f, 1.f}, {6.f, 1.f}, {-2.f, 8.f}}, 0.8f, 1.f},
    };
    for (const Case& c : cases) {
        for (glm::vec2 m : c.moves)
            InputScript::MoveMouseBy(m);
        Frames(1);
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), c.x);
        EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), c.y);
        // Motion belongs to one frame only.
        Frames(1);
        EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);
        EXPECT_EQ(Input::GetAxis("Mouse Y"), 0.f);
    }
}

TEST_F(InputTest, MouseMovedToAPointGivesItsPositionAndTheDistanceAsMotion) {
    InputScript::MoveMouseTo({100.f, 200.f});
    Frames(1);
    // The first move only sets a known starting point, and its motion is spent in the frame
    // before. This one is 30 pixels right and 20 down, giving 3 and -2.
    InputScript::MoveMouseTo({130.f, 180.f});
    Frames(1);
    EXPECT_EQ(Input::MousePosition(), glm::vec2(130.f, 180.f));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.f);
}

TEST_F(InputTest, UnknownAxisReadsZeroAndIsLoggedOnce) {
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
    // The whole log is compared, so a second line for the repeated read would fail, as would any
    // other message.
    EXPECT_EQ(FullLog(), std::vector<std::string>{"engine: unknown input axis \"Horizontal\""});
}

TEST_F(InputTest, MouseButtonsGoDownHeldAndUp) {
    InputScript::PressMouseButton(MouseButton::Left);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(Input::GetMouseButton(MouseButton::Left));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Right));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(MouseButton::Left));
    EXPECT_TRUE(Input::GetMouseButton(MouseButton::Left));
    InputScript::ReleaseMouseButton(MouseButton::Left);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Left));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Left));
}

// What one finger should show in a frame; delta is measured from its position in the frame before.
struct ExpectedTouch {
    int id;
    TouchPhase phase;
    glm::vec2 position;
    glm::vec2 delta;
};

// Compares by index, so the order of the touches is checked as well. The size checks come first
// because they return early and keep the loop inside both lists; they leave only this helper, and
// the calling test goes on.
void ExpectTouches(const std::vector<ExpectedTouch>& expected) {
    const auto& touches = Input::Touches();
    ASSERT_EQ(touches.size(), expected.size());
    ASSERT_EQ(Input::TouchCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("touch " + std::to_string(i));
        EXPECT_EQ(touches[i].fingerId, expected[i].id);
        EXPECT_EQ(touches[i].phase, expected[i].phase);
        EXPECT_EQ(touches[i].position, expected[i].position);
        EXPECT_EQ(touches[i].deltaPosition, expected[i].delta);
    }
}

TEST_F(InputTest, TouchPhasesFollowEachFingerInFirstContactOrder) {
    using P = TouchPhase;
    struct Step {
        const char* what;
        std::function<void()> script;
        std::vector<ExpectedTouch> touches;
    };
    // The steps form one continuous story with no reset between them, so each expected list
    // depends on the steps before it. A cancel carries no position, so finger 2 keeps its last one
    // with no delta.
    const std::vector<Step> steps = {
        {"finger 5 down",
         [] {
             InputScript::TouchDown(5, {100.f, 100.f});
         },
         {{5, P::Began, {100, 100}, {0, 0}}}},
        {"finger 2 down; it comes after 5 although its id is lower",
         [] {
             InputScript::TouchDown(2, {200.f, 50.f});
         },
         {{5, P::Stationary, {100, 100}, {0, 0}}, {2, P::Began, {200, 50}, {0, 0}}}},
        {"finger 5 moves twice in the frame",
         [] {
             // Both moves fold into one change from the last frame: from (100, 100) to (110, 95)
             // is a delta of (10, -5).
             InputScript::TouchMove(5, {105.f, 98.f});
             InputScript::TouchMove(5, {110.f, 95.f});
         },
         {{5, P::Moved, {110, 95}, {10, -5}}, {2, P::Stationary, {200, 50}, {0, 0}}}},
        {"finger 5 lifts",
         [] {
             // The lift has a position of its own, which still counts as motion: 112 - 110 gives a
             // delta of 2 in the Ended frame.
             InputScript::TouchUp(5, {112.f, 95.f});
         },
         {{5, P::Ended, {112, 95}, {2, 0}}, {2, P::Stationary, {200, 50}, {0, 0}}}},
        {"the ended finger is gone", [] {}, {{2, P::Stationary, {200, 50}, {0, 0}}}},
        {"finger 5 touches again and comes last",
         [] {
             // The same id after an end is a new contact, so it goes behind finger 2 instead of
             // back to its old place.
             InputScript::TouchDown(5, {10.f, 10.f});
         },
         {{2, P::Stationary, {200, 50}, {0, 0}}, {5, P::Began, {10, 10}, {0, 0}}}},
        {"finger 2 is cancelled where it was",
         [] { InputScript::TouchCancel(2); },
         {{2, P::Canceled, {200, 50}, {0, 0}}, {5, P::Stationary, {10, 10}, {0, 0}}}},
        {"the cancelled finger is gone", [] {}, {{5, P::Stationary, {10, 10}, {0, 0}}}},
        {"a move back to the same place is no move",
         [] {
             // The phase is judged by where the finger is at the end of the frame. Out to 20 and
             // back to 10 nets zero, so it stays Stationary.
             InputScript::TouchMove(5, {20.f, 10.f});
             InputScript::TouchMove(5, {10.f, 10.f});
         },
         {{5, P::Stationary, {10, 10}, {0, 0}}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.script();
        Frames(1);
        ExpectTouches(s.touches);
    }
}

// As with a tapped key, the lift waits a frame so that a reader who looks once per frame sees both
// Began and Ended.
TEST_F(InputTest, AQuickTapShowsBeganThenEndedThenNothing) {
    InputScript::TouchDown(0, {50.f, 60.f});
    InputScript::TouchUp(0, {50.f, 60.f});
    Frames(1);
    ExpectTouches({{0, TouchPhase::Began, {50, 60}, {0, 0}}});
    Frames(1);
    ExpectTouches({{0, TouchPhase::Ended, {50, 60}, {0, 0}}});
    Frames(1);
    ExpectTouches({});
}

TEST_F(InputTest, LosingFocusLetsGoOfEverything) {
    InputScript::PressKey(Key::W);
    InputScript::PressMouseButton(MouseButton::Left);
    InputScript::TouchDown(1, {5.f, 5.f});
    Frames(1);
    // The key and the button get ordinary up edges, while the finger ends as Canceled, so game
    // code can tell it from a real lift.
    InputScript::ReleaseAll();
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Left));
    ExpectTouches({{1, TouchPhase::Canceled, {5, 5}, {0, 0}}});
}

TEST_F(InputTest, TextTypedThisFrameIsReadOnceAndTakenByOneField) {
    InputScript::TypeText("Pan");
    InputScript::TypeText("zer \xC3\xBC"); // "ü" in UTF-8
    Frames(1);
    EXPECT_EQ(Input::TextThisFrame(), "Panzer \xC3\xBC");
    // Reading with TextThisFrame left the text in place; ConsumeText hands it out and empties it,
    // so the next caller gets nothing.
    EXPECT_EQ(Input::ConsumeText(), "Panzer \xC3\xBC");
    EXPECT_EQ(Input::ConsumeText(), "");
    InputScript::TypeText("x");
    Frames(1);
    // Nobody took the text in its own frame, and it does not carry over into this one.
    Frames(1);
    EXPECT_EQ(Input::TextThisFrame(), "");
}

// The platform path: real SDL events pushed into SDL's queue and drained by the pump.
class InputEventPumpTest : public test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The expected positions below are worked out from this size, both the flip of y and the
        // scaling of finger fractions.
        engine::Screen::SetSize(800, 600);
        engine::EventPump::Install();
    }
    void TearDown() override {
        engine::EventPump::Uninstall();
        // Drops events still waiting, so that none reaches the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        WorldFixture::TearDown();
    }
    // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it and a
    // negative value is an error. SDL copies the event, so the local may go out of scope.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Shares its name with the key enum. Key::W in the tests still means the enum, because a name
    // before :: is looked up among types and namespaces only, never functions.
    static SDL_Event Key(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        return e;
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, with y counted from the
    // top. All fingers share one touch device here, so fingerId alone tells them apart.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 77;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
};

TEST_F(InputEventPumpTest, KeysComeFromEventsAndRepeatsAreIgnored) {
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(Key::W));
    // Marked as a repeat by its last argument: the key stays held, with no new down edge.
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_W, 1));
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(Key::W));
    EXPECT_TRUE(Input::GetKey(Key::W));
    EXPECT_TRUE(Input::GetKeyDown(Key::LeftShift));
    Push(Key(SDL_KEYUP, SDL_SCANCODE_W));
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK)); // a phone's back button
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
}

TEST_F(InputEventPumpTest, MouseIsFlippedToBottomLeftAndUpIsPositive) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 0; // the top row
    e.motion.xrel = 20;
    e.motion.yrel = 10; // SDL: downwards
    Push(e);
    // Its x and y stay zero, yet the position expected below is still that of the motion event.
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    Push(b);
    Frames(1);
    // Rows count from the bottom starting at 0, so the top row of 600 is 600 - 1 - 0 = 599. The 10
    // pixels downwards become -1 on the axis.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100.f, 599.f));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.f);
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Right));
}

TEST_F(InputEventPumpTest, FingersGetSmallIdsAndBottomLeftPixels) {
    Push(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f));
    Push(Finger(SDL_FINGERDOWN, 4242, 0.5f, 1.f));
    Frames(1);
    // Ids are given out from 0 in order of contact, whatever SDL's own numbers are. At 800 by 600,
    // (0.25, 0.25) becomes x = 200 and y = 600 - 150 = 450, and a y of 1 is the bottom edge, 0.
    ExpectTouches({{0, TouchPhase::Began, {200, 450}, {0, 0}}, {1, TouchPhase::Began, {400, 0}, {0, 0}}});
    Push(Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f));
    Push(Finger(SDL_FINGERUP, 4242, 0.5f, 1.f));
    Frames(1);
    ExpectTouches({{0, TouchPhase::Moved, {400, 450}, {200, 0}}, {1, TouchPhase::Ended, {400, 0}, {0, 0}}});
    // Id 1 is still shown as Ended this frame, so a new finger must not take it yet.
    Push(Finger(SDL_FINGERDOWN, 5, 0.f, 0.f));
    Frames(1);
    // A y of 0 gives the full height, 600, not the 599 of the mouse's top row, since a fraction is
    // scaled without taking off a pixel.
    ExpectTouches(
        {{0, TouchPhase::Stationary, {400, 450}, {0, 0}}, {2, TouchPhase::Began, {0, 600}, {0, 0}}});
}

TEST_F(InputEventPumpTest, TextWindowEventsAndQuit) {
    std::vector<Uint8> windowEvents;
    engine::EventPump::SetWindowEventHandler(
        [&](const SDL_Event& e) { windowEvents.push_back(e.window.event); });
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text lies in a fixed array inside the event; the size given bounds the copy and leaves
    // room for the terminating zero.
    SDL_strlcpy(text.text.text, "\xC3\xA9t\xC3\xA9", sizeof(text.text.text)); // "été"
    Push(text);
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1024;
    resize.window.data2 = 768;
    Push(resize);
    Frames(1);
    EXPECT_EQ(Input::TextThisFrame(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(windowEvents, std::vector<Uint8>{SDL_WINDOWEVENT_SIZE_CHANGED});
    // The size change went to the handler and also updated the screen size that Input reports.
    EXPECT_EQ(Input::ScreenWidth(), 1024);
    EXPECT_EQ(Input::ScreenHeight(), 768);
    // Checked before the quit event is pushed, so that the later true can only come from that
    // event.
    EXPECT_FALSE(engine::World::IsQuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frames(1);
    EXPECT_TRUE(engine::World::IsQuitRequested());
}

} // namespace
