/*
 * Exercises the slider, toggle, selection group and text field on one canvas, through scripted
 * input as well as direct calls. The shared rule under test is that a control notifies its
 * listeners when its value really changes, not whenever it is set. Listeners append to a vector or
 * bump a counter, and the tests compare that record with the control's own state. The group and
 * text field fixtures build on UiControlsTest, so its SetUp must run first to provide the canvas.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/InputScript.h"
#include "engine/ui/Image.h"
#include "engine/ui/SelectionGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Utf8.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::InputScript;
using engine::Object;
using engine::SelectionGroup;
using engine::Slider;
using engine::TextField;
using engine::Toggle;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class UiControlsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas("Screen");
    }
    Object* canvas = nullptr;
};

// ---------------------------------------------------------------- slider

TEST_F(UiControlsTest, SliderNotifiesOnlyWhenItsValueActuallyChanges) {
    Slider* s = MakeElement("Volume", canvas, {0.5f, 0.5f}, {0, 0}, {400, 40})->AddComponent<Slider>();
    s->minValue = 0.f;
    s->maxValue = 40.f;
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The rows build on each other, since the slider keeps its value from one to the next. After
    // 12, setting 55 clamps to 40 and notifies; setting 99 clamps to 40 again, so nothing changed
    // and nothing is sent. Reordering the rows would change the expected notifications.
    const struct {
        float set;
        float expected;
        bool notifies;
    } steps[] = {
        {12.f, 12.f, true},  // from code
        {12.f, 12.f, false}, // the same value again
        {55.f, 40.f, true},  // clamped to the maximum
        {99.f, 40.f, false}, // clamped to where it already is
        {-3.f, 0.f, true},   // clamped to the minimum
        {NAN, 0.f, false},   // nonsense reads as the minimum
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.set);
        // Comparing with the count before the call checks one row at a time, so a notification too
        // many is reported on the row that caused it.
        size_t before = seen.size();
        s->SetValue(step.set);
        EXPECT_FLOAT_EQ(s->Value(), step.expected);
        EXPECT_EQ(seen.size(), before + (step.notifies ? 1 : 0));
    }
    // Narrowing the range moves the value, and that is a change too.
    s->SetValue(30.f);
    seen.clear();
    // The value 30 no longer fits under 20, so it is pulled down to 20 and listeners hear of it
    // once. The silent setter afterwards must leave that record untouched.
    s->SetMaxValue(20.f);
    EXPECT_THAT(seen, ElementsAre(20.f));
    s->SetValueWithoutNotify(5.f);
    EXPECT_THAT(seen, ElementsAre(20.f));
}

TEST_F(UiControlsTest, SliderFollowsTheDragAndMovesItsFill) {
    World::BeginBatch();
    Object* o = MakeElement("Volume", canvas, {0.5f, 0.5f}, {0, 0}, {400, 40});
    auto* fill = MakeElement("Fill", o, {0, 0}, {0, 0}, {0, 0})->GetComponent<engine::RectTransform>();
    // With both anchors stretched over the slider and a size of zero, the fill's drawn width
    // depends on anchorMax.x alone, which the slider sets to its value's share of the range.
    fill->anchorMax = {1, 1};
    Slider* s = o->AddComponent<Slider>();
    s->fill = fill;
    World::EndBatch();
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The 1 given above has already become 0: the slider matched the fill to its starting value
    // without waiting for a change.
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.f);

    MouseDown({540, 360}); // a quarter along the 400-pixel track from 440
    EXPECT_FLOAT_EQ(s->Value(), 0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    // The slider spans x 440..840 and y 340..380, so this point lies outside it both ways. The
    // drag stays with the slider that took the press, and the value stops at 1. Releasing there
    // changes nothing, hence two notifications in all.
    InputScript::MoveMouseTo({940, 300}); // past the end, and off the slider
    Frames(1);
    EXPECT_FLOAT_EQ(s->Value(), 1.f);
    MouseUp({940, 300});
    EXPECT_THAT(seen, ElementsAre(0.25f, 1.f));
}

// ---------------------------------------------------------------- toggle

TEST_F(UiControlsTest, ToggleNotifiesOnlyWhenItsStateActuallyChanges) {
    World::BeginBatch(); // as a template is built: the fields are set before the creation hooks
    Object* o = MakeElement("Shadows", canvas, {0.5f, 0.5f}, {0, 0}, {60, 60});
    auto* mark = MakeElement("Mark", o, {0.5f, 0.5f}, {0, 0}, {40, 40})->AddComponent<engine::Image>();
    Toggle* t = o->AddComponent<Toggle>();
    t->checkmark = mark;
    World::EndBatch();
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    // The mark is already hidden here, before any change of state, because the toggle had its
    // checkmark when the batch closed.
    EXPECT_FALSE(mark->Enabled());

    // Traced from off: false is no change, true notifies, the second true is no change, then the
    // two clicks give false and true. The last call switches off silently, yet the checkmark must
    // still follow.
    t->SetIsOn(false); // already off
    t->SetIsOn(true);
    t->SetIsOn(true);
    Click({640, 360});
    Click({640, 360});
    t->SetIsOnWithoutNotify(false);
    EXPECT_THAT(seen, ElementsAre(true, false, true));
    EXPECT_FALSE(t->IsOn());
    EXPECT_FALSE(mark->Enabled());
}

TEST_F(UiControlsTest, OnePressReportedAsMouseAndFingerFlipsAToggleOnce) {
    Toggle* t = MakeElement("Bloom", canvas, {0.5f, 0.5f}, {0, 0}, {60, 60})->AddComponent<Toggle>();
    int changes = 0;
    t->onValueChanged.AddListener([&](bool) { ++changes; });
    // Phones report each finger as the mouse as well.
    InputScript::MoveMouseTo({640, 360});
    // Both presses arrive before the same frame, and both releases before the next. If the mouse
    // and the finger each counted, the toggle would flip twice and end up off with two changes.
    InputScript::PressMouseButton(engine::MouseButton::Left);
    InputScript::TouchDown(0, {640, 360});
    Frames(1);
    InputScript::ReleaseMouseButton(engine::MouseButton::Left);
    InputScript::TouchUp(0, {640, 360});
    Frames(1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(t->IsOn());
}

// ---------------------------------------------------------------- selection group

class UiSelectionGroupTest : public UiControlsTest {
protected:
    void SetUp() override {
        UiControlsTest::SetUp();
        Object* holder = MakeElement("Levels", canvas, {0.5f, 0.5f}, {0, 0}, {600, 100});
        group = holder->AddComponent<SelectionGroup>();
        for (int i = 0; i < 3; ++i) {
            // One batch per toggle, so its group is set before its creation hooks run.
            World::BeginBatch();
            Toggle* t = MakeElement("Level " + std::to_string(i + 1), holder, {0.5f, 0.5f},
                                    {static_cast<float>(-200 + 200 * i), 0}, {100, 100})
                            ->AddComponent<Toggle>();
            t->group = group;
            World::EndBatch();
            // The index is captured by value because the loop variable is gone by the time a click
            // calls the listener.
            t->onValueChanged.AddListener([this, i](bool on) {
                notices.push_back("level " + std::to_string(i + 1) + (on ? " on" : " off"));
            });
            levels.push_back(t);
        }
    }
    // Matches the offsets used in SetUp: toggle 0 sits 200 left of the middle, 640 - 200 = 440,
    // and the others follow 200 apart.
    static glm::vec2 Centre(int i) { return {static_cast<float>(440 + 200 * i), 360.f}; }
    SelectionGroup* group = nullptr;
    std::vector<Toggle*> levels;
    std::vector<std::string> notices;
};

TEST_F(UiSelectionGroupTest, SelectingNotifiesOnlyTheNewlySelected) {
    Click(Centre(0));
    Click(Centre(2));
    // Level 1 was switched off by the group when level 3 was chosen, but no "level 1 off" appears:
    // the one that loses its selection changes silently.
    EXPECT_THAT(notices, ElementsAre("level 1 on", "level 3 on"));
    EXPECT_EQ(group->Selected(), levels[2]);
    EXPECT_FALSE(levels[0]->IsOn());
}

TEST_F(UiSelectionGroupTest, PressingTheSelectedOneAgainChangesNothing) {
    Click(Centre(1));
    Click(Centre(1));
    // In a group a press can select but not deselect; a free toggle would have gone off on the
    // second click.
    EXPECT_THAT(notices, ElementsAre("level 2 on"));
    EXPECT_TRUE(levels[1]->IsOn());
}

TEST_F(UiSelectionGroupTest, SelectingFromCodeFollowsTheSameRule) {
    levels[0]->SetIsOn(true);
    levels[1]->SetIsOn(true);
    levels[1]->SetIsOn(true);
    EXPECT_THAT(notices, ElementsAre("level 1 on", "level 2 on"));
    EXPECT_EQ(group->Selected(), levels[1]);
    // Counts the toggles that are on, as Selected() alone would not reveal a second one left on
    // beside it.
    int on = 0;
    for (Toggle* t : levels)
        on += t->IsOn();
    EXPECT_EQ(on, 1);
}

// ---------------------------------------------------------------- text field

class TextFieldTest : public UiControlsTest {
protected:
    void SetUp() override {
        UiControlsTest::SetUp();
        World::BeginBatch();
        Object* o = MakeElement("Name", canvas, {0.5f, 0.5f}, {0, 0}, {400, 60});
        shown = MakeElement("Shown", o, {0.5f, 0.5f}, {0, 0}, {400, 60})->AddComponent<engine::Text>();
        field = o->AddComponent<TextField>();
        // The limit and the text component are set within the batch, so the field has both when
        // its creation hooks run.
        field->characterLimit = 18;
        field->textComponent = shown;
        World::EndBatch();
    }
    // Typed text reaches the field when a frame processes the input, so a frame must run before
    // the result is read.
    void Type(const std::string& text) {
        InputScript::TypeText(text);
        Frames(1);
    }
    void Backspace() {
        InputScript::TapKey(engine::Key::Backspace);
        Frames(2);
    }
    TextField* field = nullptr;
    engine::Text* shown = nullptr;
};

TEST_F(TextFieldTest, TypingGoesToTheFieldOnlyWhileItIsFocused) {
    // Nothing is focused yet, so these characters are dropped rather than kept for the field that
    // gets the focus later.
    Type("ignored");
    EXPECT_EQ(field->GetText(), "");
    Click({640, 360});
    ASSERT_TRUE(field->IsFocused());
    Type("Ada");
    EXPECT_EQ(field->GetText(), "Ada");
    EXPECT_EQ(shown->GetText(), "Ada");
    Click({100, 100}); // a press elsewhere takes the focus away
    EXPECT_FALSE(field->IsFocused());
    Type("ignored");
    EXPECT_EQ(field->GetText(), "Ada");
}

TEST_F(TextFieldTest, TheLimitCountsCharactersNotBytes) {
    field->Focus();
    // The typed pieces add up in one field: 3, then 3 + 3 = 6, then 6 + 2 = 8. Of the next
    // thirteen letters only ten fit, 8 + 10 = 18, and the last x is refused. Counting bytes would
    // reach the limit much sooner, since the first three pieces already take 4 + 5 + 8 = 17.
    const struct {
        const char* typed;
        const char* expected;
        size_t codePoints;
    } steps[] = {
        {"Zoë", "Zoë", 3},                                    // 2-byte ë
        {"-★-", "Zoë-★-", 6},                                 // 3-byte star
        {"🙂🙂", "Zoë-★-🙂🙂", 8},                 // 4-byte emoji
        {"abcdefghijKLM", "Zoë-★-🙂🙂abcdefghij", 18}, // cut at the limit
        {"x", "Zoë-★-🙂🙂abcdefghij", 18},             // full
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        Type(step.typed);
        EXPECT_EQ(field->GetText(), step.expected);
        EXPECT_EQ(engine::Utf8::Length(field->GetText()), step.codePoints);
    }
}

TEST_F(TextFieldTest, BackspaceRemovesWholeCharacters) {
    field->Focus();
    // These characters take 1, 3 and 4 bytes in UTF-8. Removing a single byte would leave a broken
    // sequence, so one key press has to drop the whole character.
    Type("a€🙂");
    Backspace();
    EXPECT_EQ(field->GetText(), "a€");
    Backspace();
    EXPECT_EQ(field->GetText(), "a");
    Backspace();
    Backspace(); // on an empty field
    EXPECT_EQ(field->GetText(), "");
}

TEST_F(TextFieldTest, TextSetFromCodeIsCutToTheLimitAndControlCharactersCannotBeTyped) {
    std::vector<std::string> seen;
    field->onValueChanged.AddListener([&](const std::string& s) { seen.push_back(s); });
    field->SetText("ÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅÅ"); // 22
    EXPECT_EQ(engine::Utf8::Length(field->GetText()), 18u);
    // Once the text is full, the added letters are cut off and the result equals what was there.
    // Listeners therefore still have one call, from the first SetText.
    field->SetText(field->GetText() + "more"); // cut back to the same text: no change
    EXPECT_EQ(seen.size(), 1u);
    // Emptied first because a full field would refuse the typed letters, and the test could not
    // tell that from dropping control characters. This change notifies too, which is why the count
    // is checked above.
    field->SetText("");
    field->Focus();
    Type("a\nb\tc");
    EXPECT_EQ(field->GetText(), "abc");
}

} // namespace
