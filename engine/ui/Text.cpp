/*
 * Renders the string to a texture on demand and keeps the last result together with the inputs
 * that shaped it. Rendered compares those inputs with the current fields, so setters need not
 * invalidate anything; PreferredSize goes through the same cache.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/TextRenderer.h"
#include "engine/ui/UiFields.h"

namespace engine {

namespace {
// Only the horizontal part of the alignment shapes the texture. The three left alignments fall to
// the default.
TextRenderer::HorizontalAlign HorizontalOf(Text::Alignment a) {
    switch (a) {
    case Text::Alignment::UpperCenter:
    case Text::Alignment::MiddleCenter:
    case Text::Alignment::LowerCenter:
        return TextRenderer::HorizontalAlign::Center;
    case Text::Alignment::UpperRight:
    case Text::Alignment::MiddleRight:
    case Text::Alignment::LowerRight:
        return TextRenderer::HorizontalAlign::Right;
    default:
        return TextRenderer::HorizontalAlign::Left;
    }
}
} // namespace

std::shared_ptr<Texture> Text::Rendered(float pixelScale) const {
    // Rounded to whole pixels and at least 1: size 24 at scale 1.5 gives 36, while 1.01 still
    // gives 24 and reuses the texture.
    int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * pixelScale)));
    // Colour is not compared, so a fade does not render again. A new input that affects the
    // rendering must be compared here and stored below.
    if (isCached && cachedPixelSize == pixelSize && cachedText == text && cachedFont == font &&
        cachedAlignment == alignment && cachedSpacing == lineSpacing)
        return cache;
    cache = TextRenderer::Render(text, font, pixelSize, HorizontalOf(alignment), lineSpacing);
    ++renderCount;
    // A flag rather than a null check, because null is a valid result: an empty string or a
    // missing font is not tried again on every call.
    isCached = true;
    cachedText = text;
    cachedFont = font;
    cachedPixelSize = pixelSize;
    cachedAlignment = alignment;
    cachedSpacing = lineSpacing;
    return cache;
}

glm::vec2 Text::PreferredSize(float pixelScale) const {
    auto t = Rendered(pixelScale);
    if (!t || pixelScale <= 0.f) return glm::vec2(0.f);
    // Back from pixels to reference units: a texture 72 pixels wide at scale 1.5 is 48 units.
    return glm::vec2(static_cast<float>(t->Width()), static_cast<float>(t->Height())) / pixelScale;
}

IRONHULL_REGISTER_COMPONENT(Text, [](Text& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("text", c.text)("fontSize", c.fontSize)("font", c.font)("lineSpacing", c.lineSpacing)("fitHeight",
                                                                                            c.fitHeight);
    f.Color("color", c.color);
    f("alignment", c.alignment,
      {{"UpperLeft", Text::Alignment::UpperLeft},
       {"UpperCenter", Text::Alignment::UpperCenter},
       {"UpperRight", Text::Alignment::UpperRight},
       {"MiddleLeft", Text::Alignment::MiddleLeft},
       {"MiddleCenter", Text::Alignment::MiddleCenter},
       {"MiddleRight", Text::Alignment::MiddleRight},
       {"LowerLeft", Text::Alignment::LowerLeft},
       {"LowerCenter", Text::Alignment::LowerCenter},
       {"LowerRight", Text::Alignment::LowerRight}});
});

} // namespace engine
