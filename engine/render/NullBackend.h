#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderBackend.h"
#include "engine/render/ScreenDraw.h"

namespace engine {

// Draws nothing and keeps what each frame handed it, so tests can check what would be on screen:
// which camera drew which renderers with which colours, the lights, the shadow pass and the quads.
class NullBackend : public RenderBackend {
public:
    struct Draw {
        const MeshRenderer* renderer = nullptr;
        const Mesh* mesh = nullptr;
        ShaderKind kind = ShaderKind::Lit;
        glm::vec4 color{1.f};
        float sliceAmount = 0.f;
        glm::mat4 model{1.f};
        glm::mat3 normalMatrix{1.f};
    };
    struct View {
        const Camera* camera = nullptr;
        RenderTexture* target = nullptr;
        glm::ivec4 pixelRect{0};
        bool clearsColor = true;
        glm::vec4 clearColor{0.f};
        bool hasBloom = false;
        bool hasBlur = false;
        glm::mat4 viewProjection{1.f};
        std::vector<Draw> draws;
        std::vector<DrawBatch> batches;
        int particleCount = 0;
        int lineVertexCount = 0;
        // True when drawn on demand into a render texture, outside the frame's camera pass.
        bool isOnDemand = false;
    };
    struct Frame {
        int screenWidth = 0;
        int screenHeight = 0;
        std::vector<View> views;
        Lighting lighting;
        bool hasShadowPass = false;
        int shadowCasterCount = 0;
        std::vector<ScreenQuad> quads; // in draw order
    };

    const char* Name() const override { return "null"; }
    void BeginFrame(int screenWidth, int screenHeight) override;
    void DrawShadows(const ShadowPass& shadows) override;
    void DrawView(const ViewPass& view, const Lighting& lighting, const ShadowPass& shadows) override;
    void DrawScreenQuads(std::span<const ScreenQuad* const> quads, int screenWidth,
                         int screenHeight) override;
    void EndFrame() override;
    std::shared_ptr<Texture> ReadPixels(RenderTexture& target) override;

    // The last presented frame.
    const Frame& LastFrame() const { return last; }
    // Views drawn on demand since the last reset.
    const std::vector<View>& OnDemandViews() const { return onDemand; }
    uint64_t PresentedFrames() const { return presented; }
    void Reset();

    // The views of the last frame drawn by this camera (one, or none when it was skipped).
    const View* ViewOf(const Camera* camera) const;
    // Whether the renderer was drawn by the camera in the last frame.
    bool Drew(const Camera* camera, const MeshRenderer* renderer) const;

private:
    Frame current;
    Frame last;
    std::vector<View> onDemand;
    size_t usedViews = 0;
    bool isInFrame = false;
    uint64_t presented = 0;
};

} // namespace engine
