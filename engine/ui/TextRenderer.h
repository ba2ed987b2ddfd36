#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture;

// Renders plain UTF-8 strings with SDL2_ttf into white RGBA textures that the colour then tints.
// Fonts are opened once per file and pixel size. A font file is looked for in data/fonts first and
// among the system's DejaVu fonts second; a missing one logs once and falls back to DejaVu Sans.
class TextRenderer {
public:
    enum class HorizontalAlign { Left, Center, Right };

    // Null for an empty string (or when not even the fallback font opens). Each "\n" starts a line;
    // lines are `lineSpacing` times the font's line distance apart and aligned within the widest one.
    static std::shared_ptr<Texture> Render(std::string_view text, const std::string& font, int pixelSize,
                                           HorizontalAlign align, float lineSpacing);
    // The path a font name resolves to, or empty when it is found nowhere.
    static std::string Resolve(const std::string& font);
    static void CloseFonts();
};

} // namespace engine
