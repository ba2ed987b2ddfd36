/*
 * Keeps an off-screen target's size within bounds and hands its GPU objects to GpuGarbage on
 * release.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/render/GpuGarbage.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

RenderTexture::RenderTexture(int w, int h, int depth)
    : width(std::max(w, 1)), height(std::max(h, 1)), depthBits(depth <= 16 ? 16 : 24) {}

RenderTexture::~RenderTexture() {
    Release();
}

std::shared_ptr<Texture> RenderTexture::ReadPixels() {
    return Renderer::ReadPixels(*this);
}

void RenderTexture::Release() {
    GpuGarbage::Add(GpuGarbage::Kind::Framebuffer, gpu.framebuffer, gpu.context);
    GpuGarbage::Add(GpuGarbage::Kind::Texture, gpu.colorTexture, gpu.context);
    GpuGarbage::Add(GpuGarbage::Kind::Renderbuffer, gpu.depthBuffer, gpu.context);
    // Zeroed handles keep the destructor, after an explicit Release, from handing over the same
    // objects twice.
    gpu = GpuSlot{};
    hasContent = false;
}

} // namespace engine
