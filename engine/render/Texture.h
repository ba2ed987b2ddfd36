#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// An RGBA8 image kept on the CPU, rows top to bottom. The GL backend uploads it on first use and
// again after MarkDirty(); the null backend only ever reads the pixels.
class Texture {
public:
    Texture(int width, int height, glm::u8vec4 fill = {255, 255, 255, 255});
    Texture(int width, int height, std::vector<uint8_t> rgba);
    // A copy shares no GPU object with its source; the destructor hands the GPU object back.
    Texture(const Texture& other);
    Texture& operator=(const Texture& other);
    ~Texture();

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<uint8_t>& Pixels() const {
        if (isFillPending) WriteFill();
        return pixels;
    }
    std::vector<uint8_t>& MutablePixels() {
        if (isFillPending) WriteFill();
        return pixels;
    }
    glm::u8vec4 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, glm::u8vec4 c);
    void MarkDirty() { ++version; }
    uint64_t Version() const { return version; }
    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

    // Loads "data/textures/<path>.png" (or any format SDL_image reads), cached by path. A missing file
    // logs its path and gives the shared magenta placeholder unless `allowMissing` asks for null.
    static std::shared_ptr<Texture> Load(const std::string& path, bool allowMissing = false);
    static std::shared_ptr<Texture> Placeholder();
    static std::shared_ptr<Texture> White();
    static void ClearCache();

    // Backend slot: the GL texture id and the version it was uploaded at.
    uint32_t gpuId = 0;
    uint64_t gpuVersion = 0;
    // The GL context the id belongs to; an id from an earlier context is stale and is made again.
    uint32_t gpuContext = 0;

private:
    void WriteFill() const;

    int width;
    int height;
    // A one-colour image (a headless screen grab is screen-sized, and seldom looked at) is written
    // out when its pixels are first asked for.
    mutable std::vector<uint8_t> pixels;
    glm::u8vec4 fill{0, 0, 0, 0};
    mutable bool isFillPending = false;
    uint64_t version = 1;
    std::string name;
};

} // namespace engine
