/*
 * Checks which widget lies under a given point, depending on canvas order, state, blocking images
 * and rotation. The tests stack centred controls on separate canvases and ask UiSystem::HitTest
 * directly, without sending any input. A layout has to come before a hit test so that the answer
 * reflects the latest changes; HitAtCentre does both.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::Button;
using engine::Object;
using engine::UiSystem;
using engine::Widget;

namespace {

class UiHitTest : public uitest::UiFixture {
protected:
    // A 200 x 200 button in the middle of the screen, on its own canvas.
    Button* MakeButtonOnCanvas(const std::string& name, int sortOrder) {
        Object* canvas = MakeCanvas(name, sortOrder);
        Object* b = MakeElement(name + " Button", canvas, {0.5f, 0.5f}, {0, 0}, {200, 200});
        return b->AddComponent<Button>();
    }
    static Widget* HitAtCentre() {
        UiSystem::Layout();
        return UiSystem::HitTest({640, 360});
    }
};

TEST_F(UiHitTest, HighestSortOrderWinsWhateverTheCreationOrder) {
    Button* top = MakeButtonOnCanvas("Top", 5);
    Button* bottom = MakeButtonOnCanvas("Bottom", 1);
    // The button made first wins here through its order of 5 against 1, so creation order plays no
    // part until the two orders are equal.
    EXPECT_EQ(HitAtCentre(), top);
    // With equal orders the canvas made later lies on top.
    bottom->GetObject().GetNode().Parent()->GetObject().GetComponent<engine::Canvas>()->sortOrder = 5;
    EXPECT_EQ(HitAtCentre(), bottom);
}

TEST_F(UiHitTest, OnlyActiveEnabledInteractableControlsTakePointers) {
    Button* below = MakeButtonOnCanvas("Below", 0);
    Button* above = MakeButtonOnCanvas("Above", 1);
    // Every case makes the upper button unable to take pointers, expects the one below to be hit
    // through it, then undoes the change. The lambdas capture nothing, so they convert to plain
    // function pointers. The canvas is reached as the button's parent node.
    const struct {
        const char* name;
        void (*spoil)(Button&);
        void (*mend)(Button&);
    } cases[] = {
        {"not interactable", [](Button& b) { b.SetInteractable(false); },
         [](Button& b) { b.SetInteractable(true); }},
        {"disabled", [](Button& b) { b.SetEnabled(false); }, [](Button& b) { b.SetEnabled(true); }},
        {"inactive object", [](Button& b) { b.GetObject().SetActive(false); },
         [](Button& b) { b.GetObject().SetActive(true); }},
        {"inactive canvas", [](Button& b) { b.GetNode().Parent()->GetObject().SetActive(false); },
         [](Button& b) { b.GetNode().Parent()->GetObject().SetActive(true); }},
        {"group not interactable",
         [](Button& b) { b.GetObject().AddComponent<engine::CanvasGroup>()->interactable = false; },
         [](Button& b) { engine::World::Destroy(b.GetObject().GetComponent<engine::CanvasGroup>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Proves that the previous case was fully undone; otherwise a leftover state could make
        // the next one pass for the wrong reason. The assertion ends the test instead of going on.
        ASSERT_EQ(HitAtCentre(), above);
        c.spoil(*above);
        EXPECT_EQ(HitAtCentre(), below);
        c.mend(*above);
        Frames(1);
    }
    EXPECT_EQ(HitAtCentre(), above);
}

TEST_F(UiHitTest, PlainImagesLetPointersThroughUnlessTheyBlock) {
    Button* below = MakeButtonOnCanvas("Below", 0);
    Object* cover = MakeCanvas("Cover", 1);
    auto* image =
        MakeElement("Backdrop", cover, {0.5f, 0.5f}, {0, 0}, {1280, 720})->AddComponent<engine::Image>();
    EXPECT_EQ(HitAtCentre(), below);
    // The blocking image stops the pointer without being returned itself: the result is null,
    // neither the image nor the button beneath it.
    image->blocksPointer = true;
    EXPECT_EQ(HitAtCentre(), nullptr);
}

TEST_F(UiHitTest, HitsFollowTheDrawnShapeAndMissOutsideIt) {
    Button* b = MakeButtonOnCanvas("Only", 0);
    auto* rt = b->GetObject().GetComponent<engine::RectTransform>();
    // Turned by 90 degrees, the 300 x 40 bar covers x 620..660 and y 210..510. So y 500 is inside
    // and y 520 is 10 past the end, while x 780 would fall only within the unturned span of
    // 490..790.
    rt->sizeDelta = {300, 40};
    b->GetNode().SetLocalEulerAngles({0, 0, 90});
    UiSystem::Layout();
    EXPECT_EQ(UiSystem::HitTest({640, 500}), b);       // along the turned bar
    EXPECT_EQ(UiSystem::HitTest({780, 360}), nullptr); // where the bar would reach unturned
    EXPECT_EQ(UiSystem::HitTest({640, 520}), nullptr); // past its end
}

} // namespace
