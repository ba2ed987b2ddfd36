/*
 * Loads, creates and edits RGBA images in main memory, and keeps loaded ones in a process-wide
 * cache. A one-colour image stores just its colour until something needs the bytes; then WriteFill
 * expands it, so code here that touches the pixel buffer must settle a pending fill first. The
 * version counter tells the backend when its uploaded copy is out of date, and the destructor
 * passes the GPU id on for disposal.
 */
#include "engine/render/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/GpuGarbage.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
// The cache shares ownership, so a loaded texture lives at least until ClearCache. Keys are the
// paths as callers wrote them: "a" and "a.png" are separate entries even when they reach the same
// file.
std::unordered_map<std::string, std::shared_ptr<Texture>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;
    return cache;
}

std::filesystem::path Resolve(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    std::error_code ec;
    // An absolute path is taken unchecked, and a relative one that exists from the working
    // directory wins over the textures folder. The error_code overloads make an unreadable
    // location count as absent instead of throwing.
    if (p.is_absolute() || fs::exists(p, ec)) return p;
    fs::path base = Resources::DefaultDataRoot() / "textures";
    if (p.has_extension() && fs::exists(base / p, ec)) return base / p;
    // The extension is appended, not swapped, so "rock.v2" is tried as "rock.v2.png" first. The
    // order decides which file wins when several share a name.
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp", ".tga"}) {
        fs::path candidate = base / (path + ext);
        if (fs::exists(candidate, ec)) return candidate;
    }
    // Nothing was found; this name is returned so that the log line in Load shows where the file
    // was expected.
    return base / (path + ".png");
}
} // namespace

// The fill test reads the clamped members, which are declared before it, so an image with a zero
// or negative side never has a fill pending.
Texture::Texture(int w, int h, glm::u8vec4 colour)
    : width(std::max(w, 0)), height(std::max(h, 0)), fill(colour), isFillPending(width > 0 && height > 0) {}

// Const because the visible image does not change, only how it is stored; the version therefore
// stays as it is. A pending fill implies at least one pixel, so the first four bytes exist.
void Texture::WriteFill() const {
    isFillPending = false;
    pixels.resize(static_cast<size_t>(width) * height * 4);
    // Millions of bytes for a screen: one pixel is written, then what is filled already is copied
    // onto the rest in doubling blocks.
    const uint8_t first[4] = {fill.r, fill.g, fill.b, fill.a};
    std::memcpy(pixels.data(), first, 4);
    for (size_t done = 4; done < pixels.size();) {
        // A 4x4 image has 64 bytes, filled to 8, 16, 32 and 64 in four copies. The minimum trims
        // the last block when the size is not a power of two.
        const size_t step = std::min(done, pixels.size() - done);
        std::memcpy(pixels.data() + done, pixels.data(), step);
        done += step;
    }
}

Texture::Texture(int w, int h, std::vector<uint8_t> rgba)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(std::move(rgba)) {
    // A short buffer is padded with transparent black rather than read past its end.
    pixels.resize(static_cast<size_t>(width) * height * 4, 0);
}

// The GPU fields keep their defaults, so the copy is uploaded on its own. A pending fill is copied
// as pending, without writing any pixels.
Texture::Texture(const Texture& other)
    : width(other.width), height(other.height), pixels(other.pixels), fill(other.fill),
      isFillPending(other.isFillPending), version(1), name(other.name) {}

Texture& Texture::operator=(const Texture& other) {
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    fill = other.fill;
    isFillPending = other.isFillPending;
    name = other.name;
    // This object keeps its own GPU id, so the version must move on for the new content to be
    // uploaded.
    ++version;
    return *this;
}

Texture::~Texture() {
    GpuGarbage::Add(GpuGarbage::Kind::Texture, gpuId, gpuContext);
}

glm::u8vec4 Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    if (isFillPending) return fill;
    // Four bytes per pixel, row by row: in an image 4 wide, pixel (1, 2) starts at (2 * 4 + 1) * 4
    // = 36.
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Writes outside the image are dropped. The version is not raised, so call MarkDirty() once after
// a batch of edits.
void Texture::SetPixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    if (isFillPending) WriteFill();
    size_t i = (static_cast<size_t>(y) * width + x) * 4;
    pixels[i] = c.r;
    pixels[i + 1] = c.g;
    pixels[i + 2] = c.b;
    pixels[i + 3] = c.a;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, bool allowMissing) {
    auto& cache = Cache();
    // Only successful loads are cached, so a missing file is looked for again on the next call.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::filesystem::path file = Resolve(path);
    SDL_Surface* loaded = path.empty() ? nullptr : IMG_Load(file.string().c_str());
    if (!loaded) {
        if (allowMissing) return nullptr;
        Log::Write("engine: texture \"" + path + "\" not found (" + file.string() +
                   "), using the placeholder");
        return Placeholder();
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::Write("engine: texture \"" + path + "\" could not be converted: " + SDL_GetError());
        return allowMissing ? nullptr : Placeholder();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // SDL may pad its rows, making pitch larger than width * 4, so rows are copied one at a time
    // into the tightly packed buffer.
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4, bytes.data() + static_cast<size_t>(y) * rgba->w * 4);
    SDL_UnlockSurface(rgba);
    auto texture = std::make_shared<Texture>(rgba->w, rgba->h, std::move(bytes));
    SDL_FreeSurface(rgba);
    texture->SetName(path);
    cache.emplace(path, texture);
    return texture;
}

// Every failed load shares this one object, so an edit to it shows everywhere. It lives outside
// the cache and survives ClearCache.
std::shared_ptr<Texture> Texture::Placeholder() {
    static std::shared_ptr<Texture> placeholder = [] {
        auto t = std::make_shared<Texture>(4, 4, glm::u8vec4{255, 0, 255, 255});
        t->SetName("placeholder");
        return t;
    }();
    return placeholder;
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1, glm::u8vec4{255, 255, 255, 255});
        t->SetName("white");
        return t;
    }();
    return white;
}

// Textures still held elsewhere stay valid, but loading the same path again then makes a second,
// separate object.
void Texture::ClearCache() {
    Cache().clear();
}

} // namespace engine
