#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/NullBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"
#include "engine/ui/GuiLayer.h"
#include "engine/ui/GuiTexture.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::Gui;
using engine::Object;
using engine::ScreenQuad;
using engine::Texture;
using engine::World;

namespace {

// Draws one texture in the GUI pass, optionally at a depth, with a colour that names it.
class GuiPainter : public engine::Component {
public:
    glm::vec4 rect{0, 0, 100, 100};
    glm::vec4 tint{1.f};
    bool setsDepth = false;
    int depth = 1;
    int draws = 1;
    std::shared_ptr<Texture> texture = std::make_shared<Texture>(4, 4);
    void OnGui() override {
        if (setsDepth) Gui::SetDepth(depth);
        Gui::SetColor(tint);
        for (int i = 0; i < draws; ++i)
            Gui::DrawTexture(rect, texture);
        Gui::SetColor(glm::vec4(1.f));
    }
};

class GuiDrawTest : public uitest::UiFixture {
protected:
    GuiPainter* Painter(const std::string& name, float id) {
        auto* p = World::CreateObject(name)->AddComponent<GuiPainter>();
        p->tint = {id, 1, 1, 1};
        return p;
    }
    // The ids (red channel) of the GUI quads in the order they are drawn, bottom first.
    static std::vector<float> DrawnIds() {
        std::vector<float> ids;
        for (const ScreenQuad& q : engine::Renderer::Null()->LastFrame().quads)
            if (q.layer >= Gui::kLayerBase - 1e7) ids.push_back(q.color.r);
        return ids;
    }
};

TEST_F(GuiDrawTest, LowerDepthDrawsOnTopAndEqualDepthsKeepCallOrder) {
    GuiPainter* fade = Painter("Fade", 0.1f); // created first, so its hook runs first
    fade->setsDepth = true;
    fade->depth = 0;
    Painter("Left pad", 0.2f);
    Painter("Right pad", 0.3f);
    GuiPainter* under = Painter("Under", 0.4f);
    under->setsDepth = true;
    under->depth = 5;
    Frames(1);
    std::vector<float> ids = DrawnIds();
    ASSERT_EQ(ids.size(), 4u);
    // Depth 5 at the bottom, then the two that never set one (depth 1) in call order, the fade on top.
    EXPECT_FLOAT_EQ(ids[0], 0.4f);
    EXPECT_FLOAT_EQ(ids[1], 0.2f);
    EXPECT_FLOAT_EQ(ids[2], 0.3f);
    EXPECT_FLOAT_EQ(ids[3], 0.1f);
}

TEST_F(GuiDrawTest, GuiDrawsLieAboveEveryCanvasAndGuiTexture) {
    Object* canvas = MakeCanvas("Top screen", 30000);
    MakeElement("Backdrop", canvas, {0.5f, 0.5f}, {0, 0}, {1280, 720})->AddComponent<engine::Image>();
    auto* pad = World::CreateObject("Pad area")->AddComponent<engine::GuiTexture>();
    pad->pixelRect = {0, 0, 300, 300};
    Painter("Overlay", 0.5f);
    Frames(1);
    const auto& quads = engine::Renderer::Null()->LastFrame().quads;
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].layer, 30000.0);              // the canvas
    EXPECT_FLOAT_EQ(quads[1].rect.y, 720.f - 300.f); // the GUI texture, given from the bottom left
    EXPECT_FLOAT_EQ(quads[2].color.r, 0.5f);         // the GUI pass on top
}

TEST_F(GuiDrawTest, ColourTintsAndMatrixMovesTheRectangle) {
    GuiPainter* p = Painter("Scope", 0.25f);
    p->tint = {0.25f, 0.5f, 0.75f, 0.4f};
    p->rect = {10, 20, 30, 40};
    struct Mover : engine::Component {
        void OnGui() override {
            Gui::SetMatrix(glm::scale(glm::translate(glm::mat4(1.f), {100, 50, 0}), {2, 2, 1}));
            Gui::DrawTexture({10, 20, 30, 40}, Texture::White());
            Gui::ResetMatrix();
        }
    };
    World::CreateObject("Mover")->AddComponent<Mover>();
    Frames(1);
    const auto& quads = engine::Renderer::Null()->LastFrame().quads;
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].color, glm::vec4(0.25f, 0.5f, 0.75f, 0.4f));
    EXPECT_EQ(quads[0].rect, glm::vec4(10, 20, 30, 40));
    EXPECT_EQ(quads[1].rect, glm::vec4(120, 90, 60, 80));
    // The pass left the colour white again for the next component; the matrix was reset by the caller.
    EXPECT_EQ(quads[1].color, glm::vec4(1.f));
}

TEST_F(GuiDrawTest, ScaleToFitKeepsTheAspectInsideTheRectangle) {
    struct Fitter : engine::Component {
        void OnGui() override {
            Gui::DrawTexture({0, 0, 200, 100}, std::make_shared<Texture>(50, 50), Gui::ScaleMode::ScaleToFit);
        }
    };
    World::CreateObject("Fitter")->AddComponent<Fitter>();
    Frames(1);
    const auto& quads = engine::Renderer::Null()->LastFrame().quads;
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].rect, glm::vec4(50, 0, 100, 100));
}

TEST_F(GuiDrawTest, GuiLayerFindsTheTopmostTextureUnderAPoint) {
    auto* layer = World::CreateObject("Camera")->AddComponent<engine::GuiLayer>();
    auto* move = World::CreateObject("Move pad")->AddComponent<engine::GuiTexture>();
    move->pixelRect = {0, 0, 400, 400};
    auto* look = World::CreateObject("Look pad")->AddComponent<engine::GuiTexture>();
    look->pixelRect = {300, 0, 400, 400};
    const struct {
        glm::vec2 at;
        const char* expected;
    } cases[] = {
        {{100, 100}, "Move pad"},
        {{350, 100}, "Look pad"}, // both: the later one lies on top
        {{650, 350}, "Look pad"},
        {{100, 500}, ""}, // above both (the origin is at the bottom left)
    };
    for (const auto& c : cases)
        EXPECT_EQ(layer->HitTestName(c.at), c.expected) << c.at.x << "," << c.at.y;
    look->GetObject().SetActive(false);
    EXPECT_EQ(layer->HitTestName({350, 100}), "Move pad");
    move->SetEnabled(false);
    EXPECT_EQ(layer->HitTest({350, 100}), nullptr);
}

} // namespace
