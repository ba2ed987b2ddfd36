#pragma once

#include <memory>

#include "engine/render/RenderBackend.h"

namespace engine {

class Window;

// Draws through OpenGL 3.3 core (or ES 3.0) in the window's context: a depth-only pass into the
// shadow map, instanced lit/unlit/dissolve/additive meshes, lines, billboards, then bloom and blur
// on a half-size float copy of the view, and finally the screen quads.
class GlBackend : public RenderBackend {
public:
    explicit GlBackend(Window& window);
    ~GlBackend() override;
    // False when a shader or a target could not be made; the reason has been logged.
    bool IsReady() const;

    const char* Name() const override { return "gl"; }
    void BeginFrame(int screenWidth, int screenHeight) override;
    void DrawShadows(const ShadowPass& shadows) override;
    void DrawView(const ViewPass& view, const Lighting& lighting, const ShadowPass& shadows) override;
    void DrawScreenQuads(std::span<const ScreenQuad* const> quads, int screenWidth,
                         int screenHeight) override;
    void EndFrame() override;
    std::shared_ptr<Texture> ReadPixels(RenderTexture& target) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace engine
