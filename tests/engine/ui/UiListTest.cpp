/*
 * Checks how a vertical list places its rows, scrolls them, clips them and shares pointers with
 * the buttons inside. The tests add rows to one 400 x 300 list, let a layout or a frame place
 * them, and compare screen rectangles, scroll offset and clicks. Rectangles here count y from the
 * top, while pointer positions count it from the bottom, so a growing pointer y is a movement
 * upwards.
 */
#include <gtest/gtest.h>

#include "engine/input/InputScript.h"
#include "engine/render/NullBackend.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VerticalList.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::InputScript;
using engine::Object;
using engine::RectTransform;
using engine::UiSystem;
using engine::VerticalList;
using engine::World;

namespace {

// A 400 x 300 list in the middle of the screen (x 440..840, y 210..510 from the top).
class UiListTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Object* canvas = MakeCanvas("Soundtrack");
        holder = MakeElement("List", canvas, {0.5f, 0.5f}, {0, 0}, {400, 300});
        list = holder->AddComponent<VerticalList>();
        list->spacing = 10.f;
        list->padding = {5, 5, 20, 20};
    }
    Object* Row(const std::string& name, float height) {
        // The odd position and the width of 50 are meant to be overruled by the list; if they show
        // up in a rectangle, the list did not place the row.
        Object* o = MakeElement(name, holder, {0.5f, 0.5f}, {123, 456}, {50, height});
        return o;
    }
    static glm::vec4 RectOf(Object* o) { return o->GetComponent<RectTransform>()->ScreenRect(); }
    Object* holder = nullptr;
    VerticalList* list = nullptr;
};

TEST_F(UiListTest, RowsStackFromTheTopAcrossTheWidth) {
    Object* a = Row("A", 40);
    Object* b = Row("B", 60);
    Object* hidden = Row("Hidden", 500);
    Object* c = Row("C", 40);
    hidden->SetActive(false);
    // The first row starts at 210 + 20 = 230, the next at 230 + 40 + 10 = 280, the last at 280 +
    // 60 + 10 = 350. The width is 400 less 5 on either side. The hidden row adds neither its
    // height of 500 nor a gap.
    UiSystem::Layout();
    // Their own anchors and positions give way to the list; their heights stay.
    EXPECT_EQ(RectOf(a), glm::vec4(445, 230, 390, 40));
    EXPECT_EQ(RectOf(b), glm::vec4(445, 280, 390, 60));
    EXPECT_EQ(RectOf(c), glm::vec4(445, 350, 390, 40));
    EXPECT_FLOAT_EQ(list->ContentHeight(), 20 + 40 + 10 + 60 + 10 + 40 + 20);
    EXPECT_FALSE(list->CanScroll());
}

TEST_F(UiListTest, LongContentScrollsByWheelAndDragAndIsClipped) {
    std::vector<Object*> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(Row("Row " + std::to_string(i), 50));
    rows[0]->AddComponent<engine::Image>();
    UiSystem::Layout();
    // Ten rows have nine gaps: 20 + 500 + 90 + 20 = 630. With 300 visible, 330 remain to scroll.
    const float content = 20 + 10 * 50 + 9 * 10 + 20;
    EXPECT_FLOAT_EQ(list->ContentHeight(), content);
    EXPECT_FLOAT_EQ(list->MaxScroll(), content - 300);

    // The pointer must be over the list for the wheel to scroll it.
    InputScript::MoveMouseTo({640, 360});
    InputScript::Scroll({0, -1}); // one step down
    Frames(1);
    EXPECT_FLOAT_EQ(list->Scroll(), list->wheelStep);
    EXPECT_FLOAT_EQ(RectOf(rows[0]).y, 230.f - list->wheelStep);

    // Dragging up by 100 pixels moves the rows up with the finger.
    InputScript::TouchDown(1, {640, 300});
    Frames(1);
    InputScript::TouchMove(1, {640, 400});
    Frames(1);
    InputScript::TouchUp(1, {640, 400});
    Frames(1);
    // The drag adds its full 100 pixels to the wheel step, so the distance is counted from where
    // the finger went down.
    EXPECT_FLOAT_EQ(list->Scroll(), list->wheelStep + 100.f);

    // Never past either end.
    list->SetScroll(1e6f);
    EXPECT_FLOAT_EQ(list->Scroll(), list->MaxScroll());
    list->SetScroll(-5);
    EXPECT_FLOAT_EQ(list->Scroll(), 0.f);

    // Rows are clipped to the list's rectangle (from the top left).
    Frames(1);
    // Only the first row has an image, so the frame holds a single quad. Scrolling back to 0 above
    // has brought that row into view again.
    const auto& quads = engine::Renderer::Null()->LastFrame().quads;
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].clip, glm::vec4(440, 210, 400, 300));
}

TEST_F(UiListTest, DraggingAButtonInTheListScrollsInsteadOfClicking) {
    int clicks = 0;
    for (int i = 0; i < 10; ++i)
        Row("Row " + std::to_string(i), 50)->AddComponent<engine::Button>()->onClick.AddListener([&] {
            ++clicks;
        });
    // Rows get their places during a frame, so one must run before the tap can aim at them.
    Frames(1);
    // A tap clicks.
    InputScript::TouchDown(1, {640, 240});
    Frames(1);
    InputScript::TouchUp(1, {640, 240});
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // A drag scrolls and the button lets go without a click.
    InputScript::TouchDown(2, {640, 240});
    Frames(1);
    InputScript::TouchMove(2, {640, 320});
    Frames(1);
    InputScript::TouchUp(2, {640, 320});
    Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(list->Scroll(), 80.f);
    // Rows scrolled out of the view cannot be hit where they would be.
    UiSystem::Layout();
    // The list ends at 510, so y 520 is outside it and must miss whatever row has been scrolled
    // there.
    EXPECT_EQ(UiSystem::HitTest({640, 520}), nullptr);
}

TEST_F(UiListTest, ARowIsAsTallAsItsContentAndATextColumnFitsItsLines) {
    Object* row = Row("Columns", 20);
    Object* column = MakeElement("Names", row, {0, 1}, {0, 0}, {100, 0});
    auto* rt = column->GetComponent<RectTransform>();
    // With anchor and pivot both at the top left, the column hangs from the row's top edge and
    // grows downwards as the text gets taller.
    rt->pivot = {0, 1};
    auto* text = column->AddComponent<engine::Text>();
    text->fitHeight = true;
    std::string lines;
    for (int i = 1; i <= 100; ++i)
        lines += std::to_string(i) + "\n";
    text->SetText(lines);
    Object* after = Row("After", 30);
    UiSystem::Layout();
    float textHeight = text->PreferredSize(1.f).y;
    EXPECT_GT(textHeight, 100 * 20.f);
    EXPECT_NEAR(column->GetComponent<RectTransform>()->LaidOutSize().y, textHeight, 0.01f);
    // The row asked for a height of 20 but takes that of its text, so the next one starts below
    // the whole column plus the gap of 10. Had the 20 been kept, it would start at 260.
    EXPECT_NEAR(RectOf(after).y, 230.f + textHeight + 10.f, 0.01f);
    EXPECT_TRUE(list->CanScroll());
}

} // namespace
