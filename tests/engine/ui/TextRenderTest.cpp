/*
 * Draws strings into textures and checks them at two levels. Some tests call TextRenderer directly
 * and compare the widths, heights and inked pixels of what it returns. The others put Text
 * components on a canvas, run frames, and then read the quads of the null backend's last frame,
 * the log or the component's render count. Sizes are mostly compared with one another instead of
 * with fixed numbers, so the tests lean little on the font's exact metrics.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/NullBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextRenderer.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

using engine::Object;
using engine::Text;
using engine::TextRenderer;

namespace {

class TextRenderTest : public uitest::UiFixture {
protected:
    // A render that returns no texture counts as zero pixels wide, so callers can compare widths
    // without a null check.
    static int WidthOf(const std::string& s, int px = 24) {
        auto t = TextRenderer::Render(s, "DejaVuSans.ttf", px, TextRenderer::HorizontalAlign::Left, 1.f);
        return t ? t->Width() : 0;
    }
    static int HeightOf(const std::string& s, int px = 24) {
        auto t = TextRenderer::Render(s, "DejaVuSans.ttf", px, TextRenderer::HorizontalAlign::Left, 1.f);
        return t ? t->Height() : 0;
    }
    // Columns of the texture that hold any ink.
    static int InkColumns(const engine::Texture& t) {
        int n = 0;
        for (int x = 0; x < t.Width(); ++x)
            for (int y = 0; y < t.Height(); ++y)
                if (t.GetPixel(x, y).a > 0) {
                    ++n;
                    // One inked pixel settles the column; without the break it would be counted
                    // once for each inked pixel.
                    break;
                }
        return n;
    }
};

TEST_F(TextRenderTest, MarkupIsDrawnLiterally) {
    // A name from the leaderboard: every character is drawn, none is taken as a tag.
    int marked = WidthOf("<b>x</b>");
    int pieces = WidthOf("<b>") + WidthOf("x") + WidthOf("</b>");
    // Were the tags consumed, the width would be about that of a single "x".
    EXPECT_GT(marked, 3 * WidthOf("x"));
    // The pieces are measured as separate textures with whole-pixel widths, so a few pixels of
    // difference are allowed.
    EXPECT_NEAR(marked, pieces, 3);
    EXPECT_EQ(HeightOf("<b>x</b>"), HeightOf("x"));
    EXPECT_NEAR(WidthOf("<color=red>A</color>"), WidthOf("<color=red>") + WidthOf("A") + WidthOf("</color>"),
                4);
}

TEST_F(TextRenderTest, LineBreaksAddLinesOfTheSameHeight) {
    int one = HeightOf("Rank");
    int two = HeightOf("Rank\n2");
    int three = HeightOf("Rank\n2\n3");
    EXPECT_GT(two, one);
    // Subtracting cancels whatever height does not depend on the line count, leaving the step that
    // one more line adds.
    EXPECT_EQ(three - two, two - one);
    // An empty line still takes its place.
    EXPECT_EQ(HeightOf("a\n\nb"), three);
    // The texture is as wide as the widest line, not the whole string on one line.
    EXPECT_EQ(WidthOf("Now Playing >>\nx"), WidthOf("Now Playing >>"));
}

TEST_F(TextRenderTest, AlignmentPlacesShortLinesInsideTheWidestOne) {
    auto left =
        TextRenderer::Render("wide line\nx", "DejaVuSans.ttf", 24, TextRenderer::HorizontalAlign::Left, 1.f);
    auto right =
        TextRenderer::Render("wide line\nx", "DejaVuSans.ttf", 24, TextRenderer::HorizontalAlign::Right, 1.f);
    ASSERT_TRUE(left && right);
    // Rows run from the top, so starting just below the middle looks at the short second line.
    // Only a quarter of the width is searched, inward from the chosen side.
    auto inkOnLastRowsNear = [](const engine::Texture& t, bool atLeft) {
        for (int y = t.Height() / 2 + 2; y < t.Height(); ++y)
            for (int x = 0; x < t.Width() / 4; ++x)
                if (t.GetPixel(atLeft ? x : t.Width() - 1 - x, y).a > 0) return true;
        return false;
    };
    EXPECT_TRUE(inkOnLastRowsNear(*left, true));
    EXPECT_FALSE(inkOnLastRowsNear(*left, false));
    EXPECT_TRUE(inkOnLastRowsNear(*right, false));
    EXPECT_FALSE(inkOnLastRowsNear(*right, true));
}

TEST_F(TextRenderTest, TheTextIsRenderedAgainOnlyWhenItsStringOrSizeChanges) {
    Object* canvas = MakeCanvas("Screen");
    Text* text = MakeElement("Score", canvas, {0.5f, 0.5f}, {0, 0}, {300, 60})->AddComponent<Text>();
    text->SetText("120");
    Frames(3);
    EXPECT_EQ(text->RenderCount(), 1u);
    auto first = text->Rendered(1.f);
    text->SetText("120"); // the same string
    // Colour is applied when the quad is drawn, so changing it must keep the same texture.
    text->SetColor({1, 0, 0, 1});
    Frames(2);
    EXPECT_EQ(text->RenderCount(), 1u);
    EXPECT_EQ(text->Rendered(1.f), first);

    text->SetText("125");
    Frames(1);
    EXPECT_EQ(text->RenderCount(), 2u);
    // This is a plain field with no setter call, so the change has to be noticed while the next
    // frame runs.
    text->fontSize = 36.f;
    Frames(1);
    EXPECT_EQ(text->RenderCount(), 3u);
    // A larger screen scales the canvas, and the text is drawn sharp at the new pixel size.
    engine::Screen::SetSize(2560, 1440);
    Frames(2);
    EXPECT_EQ(text->RenderCount(), 4u);
    ASSERT_NE(text->Rendered(2.f), nullptr);
    // The font size of 36 and the canvas scale of 2 (2560 / 1280) combine to 72 pixels, hence more
    // than double the first height.
    EXPECT_GT(text->Rendered(2.f)->Height(), first->Height() * 2);
}

TEST_F(TextRenderTest, TextIsDrawnTintedAndAlignedInItsRectangle) {
    Object* canvas = MakeCanvas("Screen");
    Text* text = MakeElement("Label", canvas, {0.5f, 0.5f}, {0, 0}, {400, 100})->AddComponent<Text>();
    text->SetText("Level - 12");
    text->SetColor({1, 0.5f, 0, 0.75f});
    text->alignment = Text::Alignment::LowerRight;
    Frames(1);
    const auto& quads = engine::Renderer::Null()->LastFrame().quads;
    ASSERT_EQ(quads.size(), 1u);
    const engine::ScreenQuad& q = quads[0];
    ASSERT_NE(q.texture, nullptr);
    EXPECT_EQ(q.color, glm::vec4(1, 0.5f, 0, 0.75f));
    // Lower right of the 400 x 100 box centred on the screen: right edge 840, bottom 410 from the top.
    EXPECT_FLOAT_EQ(q.rect.x + q.rect.z, 840.f);
    EXPECT_FLOAT_EQ(q.rect.y + q.rect.w, 410.f);
    // At scale 1 the quad is as wide as its texture, so the text is not stretched to fill the
    // 400-wide box.
    EXPECT_EQ(q.rect.z, static_cast<float>(q.texture->Width()));
    EXPECT_GT(InkColumns(*q.texture), q.texture->Width() / 2);
}

TEST_F(TextRenderTest, AMissingFontLogsOnceAndFallsBackToTheSystemFont) {
    Object* canvas = MakeCanvas("Screen");
    Text* a = MakeElement("A", canvas, {0.5f, 0.5f}, {0, 0}, {100, 40})->AddComponent<Text>();
    Text* b = MakeElement("B", canvas, {0.5f, 0.5f}, {0, 0}, {100, 40})->AddComponent<Text>();
    for (Text* t : {a, b}) {
        t->font = "NoSuchFont-Regular.ttf";
        t->SetText("hull 73.5");
    }
    Frames(2);
    // A new string forces another render with the missing font, which must not log a second time.
    a->SetText("hull 73.4");
    Frames(1);
    const std::vector<std::string> log = FullLog();
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& l) { return l.find("NoSuchFont-Regular.ttf") != std::string::npos; }),
              1);
    ASSERT_NE(a->Rendered(1.f), nullptr);
    // HeightOf uses DejaVuSans.ttf at 24 pixels, so this holds only while a Text's default size is
    // 24 and the fallback font has the same line height.
    EXPECT_EQ(b->Rendered(1.f)->Height(), HeightOf("hull 73.5"));
}

// SetText is not called, so the default string must give no quad at all, not one of zero size.
TEST_F(TextRenderTest, EmptyTextDrawsNothing) {
    Object* canvas = MakeCanvas("Screen");
    MakeElement("Empty", canvas, {0.5f, 0.5f}, {0, 0}, {100, 40})->AddComponent<Text>();
    Frames(1);
    EXPECT_TRUE(engine::Renderer::Null()->LastFrame().quads.empty());
}

} // namespace
