#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/BlockRecycler.h"

namespace engine {

class Texture;

// An off-screen colour target with its own depth buffer (16 bits unless asked otherwise). A camera
// whose targetTexture is set draws into it; Camera::Render draws into it once, on demand.
class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits = 16);
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
    ~RenderTexture();

    // In recycled memory: a level's screenshot, taken in play, costs no heap call.
    static std::shared_ptr<RenderTexture> Create(int width, int height, int depthBits = 16) {
        return std::allocate_shared<RenderTexture>(ListAllocator<RenderTexture>(), width, height, depthBits);
    }

    int Width() const { return width; }
    int Height() const { return height; }
    int DepthBits() const { return depthBits; }
    // Something has been drawn into it since it was made or released.
    bool HasContent() const { return hasContent; }

    // A CPU copy of the pixels, rows top to bottom, of the texture's size. Without a GPU it is one
    // colour: the background of the camera that last drew into it (grey before any).
    std::shared_ptr<Texture> ReadPixels();
    // Gives back the GPU memory now; the next draw into it makes it again.
    void Release();

    // Backend slot.
    struct GpuSlot {
        uint32_t framebuffer = 0;
        uint32_t colorTexture = 0;
        uint32_t depthBuffer = 0;
        uint32_t context = 0;
    };
    GpuSlot gpu;
    bool hasContent = false;
    glm::vec4 headlessFill{0.5f, 0.5f, 0.5f, 1.f};

private:
    int width;
    int height;
    int depthBits;
};

} // namespace engine
