/*
 * Turns a string into a texture in three steps: a font name and pixel size become an open SDL_ttf
 * font, every line of text is rasterised on its own, and the lines are copied into one RGBA
 * buffer. Open fonts sit in a single function-local store that all calls share; they stay open
 * until CloseFonts or the end of the program. The library itself starts with the first font asked
 * for.
 */
#include "engine/ui/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kFallbackFont = "DejaVuSans.ttf";

struct Fonts {
    bool isInitialised = false;
    bool hasFailedInit = false;
    // Keyed by resolved path and pixel size, so two missing names that fall back to the same file
    // share one font. A null value records a failed open and keeps that file from being tried
    // again.
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    // Names already reported missing, and paths that failed to open, so each is logged once.
    std::set<std::string> reported;

    ~Fonts() { Close(); }
    // Fonts have to be closed before TTF_Quit. Clearing isInitialised lets the next Open start the
    // library again, while hasFailedInit is kept, so a failed start is final.
    void Close() {
        for (auto& [key, font] : open)
            if (font) TTF_CloseFont(font);
        open.clear();
        if (isInitialised) TTF_Quit();
        isInitialised = false;
    }
};

Fonts& TheFonts() {
    static Fonts fonts;
    return fonts;
}

// Open fonts outlive the resets; which names were reported does not, so each run logs its own.
[[maybe_unused]] const bool kResetRegistered = [] {
    Statics::OnReset([] { TheFonts().reported.clear(); });
    return true;
}();

bool Exists(const std::string& path) {
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

TTF_Font* Open(const std::string& name, int pixelSize) {
    Fonts& f = TheFonts();
    if (!f.isInitialised) {
        if (f.hasFailedInit) return nullptr;
        if (TTF_Init() != 0) {
            f.hasFailedInit = true;
            Log::Write(std::string("engine: the font library did not start: ") + TTF_GetError());
            return nullptr;
        }
        f.isInitialised = true;
    }
    // Resolving comes before the cache lookup because the key holds the path, so a non-empty name
    // costs a file check even when its font is already open.
    std::string path = TextRenderer::Resolve(name);
    if (path.empty()) {
        if (f.reported.insert(name).second)
            Log::Write("engine: font \"" + name + "\" not found in data/fonts or " + kSystemFontDir +
                       "; using " + kFallbackFont);
        path = std::string(kSystemFontDir) + kFallbackFont;
    }
    auto key = std::make_pair(path, pixelSize);
    auto it = f.open.find(key);
    if (it != f.open.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font && f.reported.insert(path).second)
        Log::Write("engine: font \"" + path + "\" could not be opened: " + TTF_GetError());
    f.open.emplace(key, font);
    return font;
}

// One rasterised line with tightly packed rows of width * 4 bytes. Width 0 stands for an empty
// line or one that failed to render.
struct Line {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
};

Line RenderLine(TTF_Font* font, const std::string& text) {
    Line line;
    if (text.empty()) return line;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return line;
    // ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory as
    // R, G, B, A, the order of the pixel buffer.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return line;
    line.width = rgba->w;
    line.height = rgba->h;
    line.rgba.resize(static_cast<size_t>(line.width) * line.height * 4);
    SDL_LockSurface(rgba);
    // Surface rows may be padded to `pitch` bytes, so they are copied one by one into the packed
    // buffer.
    for (int y = 0; y < line.height; ++y)
        std::memcpy(line.rgba.data() + static_cast<size_t>(y) * line.width * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(line.width) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return line;
}
} // namespace

std::string TextRenderer::Resolve(const std::string& font) {
    if (font.empty()) return {};
    std::string data = (Resources::DefaultDataRoot() / "fonts" / font).string();
    if (Exists(data)) return data;
    std::string system = std::string(kSystemFontDir) + font;
    if (Exists(system)) return system;
    return {};
}

std::shared_ptr<Texture> TextRenderer::Render(std::string_view text, const std::string& fontName,
                                              int pixelSize, HorizontalAlign align, float lineSpacing) {
    if (text.empty()) return nullptr;
    TTF_Font* font = Open(fontName, std::max(1, pixelSize));
    if (!font) return nullptr;

    std::vector<Line> lines;
    size_t start = 0;
    // A trailing newline adds a last, empty line: "a\n" gives two lines and keeps the height of
    // both. The "\r" of a CRLF ending is dropped so that it is not drawn.
    for (;;) {
        size_t end = text.find('\n', start);
        std::string piece(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        lines.push_back(RenderLine(font, piece));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    // A line skip of 20 with a spacing of 1.5 gives 30 pixels; three lines of a font 24 high then
    // take 30 * 2 + 24 = 84. The floor of 1 keeps zero or negative spacing from stacking lines
    // upwards.
    const int skip = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(font) * lineSpacing)));
    const int fontHeight = TTF_FontHeight(font);
    int width = 0;
    for (const Line& l : lines)
        width = std::max(width, l.width);
    // The last line needs the font's full height, the others its line distance.
    int height = skip * static_cast<int>(lines.size() - 1) + std::max(fontHeight, lines.back().height);
    // Text made of nothing but newlines has no width and ends here.
    if (width <= 0 || height <= 0) return nullptr;

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    // Transparent white, so that filtering at glyph edges never blends towards black.
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.width == 0) continue;
        int x = align == HorizontalAlign::Left    ? 0
                : align == HorizontalAlign::Right ? width - l.width
                                                  : (width - l.width) / 2;
        int y0 = skip * static_cast<int>(i);
        // Rows are copied, not blended: where tight spacing makes lines overlap, the later line
        // replaces the earlier one's pixels, transparent ones included.
        for (int y = 0; y < l.height && y0 + y < height; ++y)
            std::memcpy(pixels.data() + (static_cast<size_t>(y0 + y) * width + x) * 4,
                        l.rgba.data() + static_cast<size_t>(y) * l.width * 4,
                        static_cast<size_t>(l.width) * 4);
    }
    auto texture = std::make_shared<Texture>(width, height, std::move(pixels));
    texture->SetName("text");
    return texture;
}

void TextRenderer::CloseFonts() {
    TheFonts().Close();
}

} // namespace engine
