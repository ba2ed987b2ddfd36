#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/NullBackend.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tools/allocations/AllocationCounter.h"

using engine::Object;
using engine::RectTransform;
using engine::Screen;
using engine::UiSystem;

namespace {

class CanvasLayoutTest : public uitest::UiFixture {};

void ExpectRect(glm::vec4 actual, glm::vec4 expected, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.01f) << what << " component " << i;
}

struct AnchorCase {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
    // Screen rectangles (x, y from the top left, width, height) at 1280x720, 1920x1080 and 960x720.
    glm::vec4 at720p, at1080p, at4by3;
};

TEST_F(CanvasLayoutTest, AnchorsPlaceElementsAtEveryScreenSize) {
    const AnchorCase cases[] = {
        {"centred point",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {540, 310, 200, 100},
         {810, 465, 300, 150},
         {380, 310, 200, 100}},
        {"top-right corner, pivot in the corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-20, -10},
         {100, 50},
         {1160, 10, 100, 50},
         {1740, 15, 150, 75},
         {840, 10, 100, 50}},
        {"bottom bar stretched across",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 20},
         {-40, 60},
         {20, 640, 1240, 60},
         {30, 960, 1860, 90},
         {20, 640, 920, 60}},
        {"full stretch with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-100, -100},
         {50, 50, 1180, 620},
         {75, 75, 1770, 930},
         {50, 50, 860, 620}},
    };
    Object* canvas = MakeCanvas("Screen");
    std::vector<RectTransform*> rects;
    for (const AnchorCase& c : cases) {
        Object* o = MakeElement(c.name, canvas, {0, 0}, {0, 0}, {0, 0});
        auto* rt = o->GetComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        rects.push_back(rt);
    }
    const struct {
        int w, h;
        glm::vec4 AnchorCase::*expected;
    } screens[] = {{1280, 720, &AnchorCase::at720p},
                   {1920, 1080, &AnchorCase::at1080p},
                   {960, 720, &AnchorCase::at4by3}};
    for (const auto& screen : screens) {
        Screen::SetSize(screen.w, screen.h);
        UiSystem::Layout();
        for (size_t i = 0; i < rects.size(); ++i)
            ExpectRect(rects[i]->ScreenRect(), cases[i].*screen.expected,
                       std::string(cases[i].name) + " at " + std::to_string(screen.w) + "x" +
                           std::to_string(screen.h));
    }
}

TEST_F(CanvasLayoutTest, MatchingWidthScalesByTheScreenWidth) {
    Object* canvas = MakeCanvas("Screen");
    canvas->GetComponent<engine::Canvas>()->match = engine::Canvas::Match::Width;
    Object* e = MakeElement("Box", canvas, {0.5f, 1.f}, {0, -50}, {100, 100});
    Screen::SetSize(640, 480);
    UiSystem::Layout();
    // Half the reference width: every length halves, and the box hangs from the top.
    ExpectRect(e->GetComponent<RectTransform>()->ScreenRect(), {295, 0, 50, 50}, "box");
}

TEST_F(CanvasLayoutTest, NodeMovesScalesAndTurnsElementsRelativeToTheirParent) {
    Object* canvas = MakeCanvas("Screen");
    Object* parent = MakeElement("Holder", canvas, {0.5f, 0.5f}, {0, 0}, {400, 400});
    Object* child = MakeElement("Corner", parent, {1.f, 0.5f}, {0, 0}, {20, 20});
    auto rectOf = [](Object* o) { return o->GetComponent<RectTransform>()->ScreenRect(); };

    UiSystem::Layout();
    ExpectRect(rectOf(child), {830, 350, 20, 20}, "at rest");

    // Game code moves elements through the node, in the parent's units (y up).
    child->GetNode().SetLocalPosition({-300, -100, 0});
    UiSystem::Layout();
    ExpectRect(rectOf(child), {530, 450, 20, 20}, "moved down-left");
    child->GetNode().SetLocalPosition({0, 0, 0});

    // A quarter turn of the parent about its forward axis is counter-clockwise on screen: the child on
    // its right ends up above it.
    parent->GetNode().SetLocalRotation(engine::math::AngleAxis(90.f, {0, 0, 1}));
    UiSystem::Layout();
    ExpectRect(rectOf(child), {630, 150, 20, 20}, "parent turned");

    parent->GetNode().SetLocalRotation(engine::math::Identity());
    parent->GetNode().SetLocalScale({0.5f, 0.5f, 1});
    UiSystem::Layout();
    ExpectRect(rectOf(child), {735, 355, 10, 10}, "parent halved");
}

TEST_F(CanvasLayoutTest, ArrowTurnedAboutItsForwardAxisPointsCounterClockwise) {
    Object* canvas = MakeCanvas("Screen");
    Object* arrow = MakeElement("Arrow", canvas, {0.5f, 0.5f}, {0, 0}, {100, 20});
    arrow->AddComponent<engine::Image>();
    engine::Node& n = arrow->GetNode();
    // What the warning arrows do: reset the turn, then turn about their own forward axis.
    n.SetLocalRotation(engine::math::Identity());
    n.RotateAround(n.Position(), n.Forward(), 90.f);

    Frames(1);
    const engine::UiFrame* f = UiSystem::FrameOf(*arrow);
    ASSERT_NE(f, nullptr);
    glm::vec2 tip = f->ToScreen({50, 0});
    EXPECT_NEAR(tip.x, 640.f, 0.01f);
    EXPECT_NEAR(tip.y, 410.f, 0.01f); // up, with the origin at the bottom left
    ExpectRect(arrow->GetComponent<RectTransform>()->ScreenRect(), {630, 310, 20, 100}, "turned arrow");

    const auto& quads = engine::Renderer::Null()->LastFrame().quads;
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].rotationDegrees, 90.f, 1e-3f);
    ExpectRect(quads[0].rect, {590, 350, 100, 20}, "quad before its turn");
    EXPECT_NEAR(quads[0].pivot.x, 0.5f, 1e-5f);
    EXPECT_NEAR(quads[0].pivot.y, 0.5f, 1e-5f);
}

TEST_F(CanvasLayoutTest, ElementsOutsideActiveCanvasesHaveNoRectangle) {
    Object* canvas = MakeCanvas("Screen");
    Object* e = MakeElement("Box", canvas, {0.5f, 0.5f}, {0, 0}, {10, 10});
    Object* loose = engine::World::CreateObject("Loose");
    loose->AddComponent<RectTransform>();
    canvas->SetActive(false);
    UiSystem::Layout();
    EXPECT_EQ(UiSystem::FrameOf(*e), nullptr);
    EXPECT_EQ(UiSystem::FrameOf(*loose), nullptr);
    // Parenting a pooled element under a live canvas puts it on screen, at its node's local position.
    canvas->SetActive(true);
    loose->GetNode().SetParent(&e->GetNode());
    loose->GetNode().SetLocalPosition({0, 0, 0});
    UiSystem::Layout();
    EXPECT_NE(UiSystem::FrameOf(*loose), nullptr);
}

} // namespace

namespace {

// The screens are laid out on every drawn frame: once the first layout has sized its lists, laying
// out the same screens again takes no memory, and every element is still found, whichever canvas it
// is on and in whatever order the canvases were made.
TEST_F(CanvasLayoutTest, LayingOutAgainAllocatesNothingAndFindsEveryElement) {
    Object* top = MakeCanvas("Top", 5);
    Object* bottom = MakeCanvas("Bottom", -1);
    Object* same = MakeCanvas("Same", 5);
    std::vector<Object*> elements;
    for (Object* canvas : {top, bottom, same})
        for (int i = 0; i < 12; ++i)
            elements.push_back(MakeElement("E", canvas, {0.5f, 0.5f}, {10.f * i, 0.f}, {20.f, 20.f}));
    UiSystem::Layout();
    const long before = allocations::Count();
    for (int i = 0; i < 5; ++i) UiSystem::Layout();
    EXPECT_EQ(allocations::Count() - before, 0);
    for (size_t i = 0; i < elements.size(); ++i) {
        const engine::UiFrame* frame = UiSystem::FrameOf(*elements[i]);
        ASSERT_NE(frame, nullptr) << "element " << i;
        ExpectRect(elements[i]->GetComponent<RectTransform>()->ScreenRect(),
                   {630.f + 10.f * static_cast<float>(i % 12), 350.f, 20.f, 20.f}, "element " + std::to_string(i));
    }
    // An object that is on no canvas has no frame.
    EXPECT_EQ(UiSystem::FrameOf(*engine::World::CreateObject("Loose")), nullptr);
}

} // namespace
