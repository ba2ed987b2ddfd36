/*
 * Keeps one image to share and turns a share request into a PNG on disk that the desktop's viewer
 * opens. A request picks a folder, then a free name, writes the file and only then passes its
 * address to SDL. Image, history and test directory sit in one function-local state, which the
 * reset hook empties. Each request is recorded, whether or not a file came of it.
 */
#include "engine/render/Share.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/platform/Services.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

IRONHULL_REGISTER_COMPONENT(ShareService, [](ShareService& c, FieldReader& f) { f("text", c.text); });

namespace {

struct ShareState {
    std::shared_ptr<Texture> image;
    std::vector<Share::Record> shared;
    std::filesystem::path testDirectory;
};

ShareState& S() {
    static ShareState state;
    return state;
}

// The initializer runs for its side effect, hooking Reset in before main; the value itself is
// never read.
[[maybe_unused]] const bool registered = [] {
    Statics::OnReset([] { Share::Reset(); });
    return true;
}();

} // namespace

void Share::SetImage(std::shared_ptr<Texture> image) {
    S().image = std::move(image);
}

// The reference is to the live slot, so the next SetImage or Reset changes what it shows; copy the
// pointer to keep the image.
const std::shared_ptr<Texture>& Share::Image() {
    return S().image;
}

void Share::Open(const std::string& text) {
    ShareState& s = S();
    // The record holds its own pointer to the image, so replacing the slot later does not alter
    // past shares.
    Record record{s.image, text, {}};
    if (Services::IsFake() && s.testDirectory.empty()) {
        // A test that gave no directory must not write into the user's pictures.
    } else if (s.image) {
        const std::filesystem::path dir = PicturesDirectory();
        std::error_code error;
        // The error is not checked here: if the folder is missing after this, WritePng fails and
        // logs it, and the record's file stays empty.
        std::filesystem::create_directories(dir, error);
        const std::filesystem::path file = FileNameFor(dir);
        if (WritePng(*s.image, file)) {
            record.file = file;
            Log::Write("engine: shared picture written to " + file.string());
            if (!Services::IsFake() && SDL_OpenURL(FileUrl(file).c_str()) != 0)
                Log::Write("engine: could not open " + file.string() + ": " + SDL_GetError());
        }
    } else {
        Log::Write("engine: nothing to share");
    }
    s.shared.push_back(std::move(record));
}

std::filesystem::path Share::PicturesDirectory() {
    if (!S().testDirectory.empty()) return S().testDirectory;
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    // A relative value is ignored, and without a usable HOME the folder falls back to Pictures
    // under the working directory.
    if (pictures != nullptr && std::filesystem::path(pictures).is_absolute()) return pictures;
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = (home != nullptr && *home != '\0') ? home : ".";
    return base / "Pictures";
}

std::filesystem::path Share::FileNameFor(const std::filesystem::path& directory) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    const std::string base = std::string("Ironhull ") + stamp;
    std::filesystem::path file = directory / (base + ".png");
    // Numbering starts at 2 because the plain name counts as the first; with that and " (2)"
    // taken, the result ends in " (3).png".
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = directory / (base + " (" + std::to_string(n) + ").png");
    return file;
}

bool Share::WritePng(const Texture& image, const std::filesystem::path& file) {
    if (image.Width() <= 0 || image.Height() <= 0) return false;
    // SDL wants a writable pointer and the surface borrows this buffer without copying it, so the
    // vector must outlive the surface.
    std::vector<uint8_t> pixels = image.Pixels();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), image.Width(), image.Height(), 32,
                                                              image.Width() * 4, SDL_PIXELFORMAT_ABGR8888);
    const bool ok = surface && IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) Log::Write("engine: could not write " + file.string() + ": " + SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return ok;
}

std::string Share::FileUrl(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // The bytes must be unsigned: as a negative char, c >> 4 would index before kHex. A space
    // (0x20) becomes %20, and a UTF-8 é (C3 A9) becomes %C3%A9.
    for (unsigned char c : file.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

const std::vector<Share::Record>& Share::Shared() {
    return S().shared;
}

void Share::SetDirectoryForTests(std::filesystem::path directory) {
    S().testDirectory = std::move(directory);
}

void Share::Reset() {
    S().image.reset();
    S().shared.clear();
    S().testDirectory.clear();
}

void ShareService::OpenShare() {
    Share::Open(text);
}

} // namespace engine
