#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Names.h"

namespace engine {

class Texture;

// A plain string drawn with a TrueType font. "\n" starts a new line and nothing else is interpreted:
// names from the leaderboard are shown exactly as they come, angle brackets and all.
//
// The string is rendered into a texture at the font size times the canvas scale, and again only when
// the string, that pixel size or the look (font, alignment, line spacing) changes.
class Text : public Component {
public:
    enum class Alignment {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight,
    };

    // In recycled memory: a screen made in play copies its labels from data without a heap call.
    ListString text;
    // In reference units.
    float fontSize = 24.f;
    glm::vec4 color{1.f};
    Alignment alignment = Alignment::UpperLeft;
    // A file name looked up in data/fonts, then among the system's DejaVu fonts.
    KeptText font{"DejaVuSans.ttf"};
    // Multiplies the font's line distance.
    float lineSpacing = 1.f;
    // The element's height follows the text, for rows of a scrolling list.
    bool fitHeight = false;

    const ListString& GetText() const { return text; }
    // Written into the text's own room, which a changing number reuses.
    void SetText(std::string_view s) { text.assign(s); }
    const glm::vec4& Color() const { return color; }
    void SetColor(const glm::vec4& c) { color = c; }

    // The rendered texture at a pixel scale (screen pixels per reference unit); null for an empty
    // string or when no font could be opened. Cached until something that shapes it changes.
    std::shared_ptr<Texture> Rendered(float pixelScale) const;
    // The text's extent in reference units at that scale.
    glm::vec2 PreferredSize(float pixelScale) const;
    // Times the text was rendered, for tests of the cache.
    uint64_t RenderCount() const { return renderCount; }

private:
    mutable std::shared_ptr<Texture> cache;
    mutable ListString cachedText;
    mutable KeptText cachedFont;
    mutable int cachedPixelSize = 0;
    mutable Alignment cachedAlignment = Alignment::UpperLeft;
    mutable float cachedSpacing = 1.f;
    mutable bool isCached = false;
    mutable uint64_t renderCount = 0;
};

} // namespace engine
