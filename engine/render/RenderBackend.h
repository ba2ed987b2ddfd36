#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Material.h"

namespace engine {

class Camera;
class Mesh;
class MeshRenderer;
class RenderTexture;
class Texture;
struct ScreenQuad;

// What one drawn copy of a mesh needs: its model matrix, the matrix for its normals (the cofactor of
// the model's upper 3x3, which needs no division and so survives a zero scale axis), colour and
// shader parameters (x = "_SliceAmount").
struct InstanceData {
    glm::mat4 model{1.f};
    glm::vec4 normal0{1.f, 0.f, 0.f, 0.f};
    glm::vec4 normal1{0.f, 1.f, 0.f, 0.f};
    glm::vec4 normal2{0.f, 0.f, 1.f, 0.f};
    glm::vec4 color{1.f};
    glm::vec4 params{0.f};
};

// One instanced draw: every copy of one mesh with one shader kind and texture.
struct DrawBatch {
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;
    ShaderKind kind = ShaderKind::Lit;
    bool isTransparent = false;
    uint32_t first = 0;
    uint32_t count = 0;
};

// Neighbouring batches with the same shader kind, texture and blending differ only in their mesh: a
// backend that can draw several meshes in one call draws them together, in the same order.
inline bool SharesMeshDraw(const DrawBatch& a, const DrawBatch& b) {
    return a.kind == b.kind && a.texture == b.texture && a.isTransparent == b.isTransparent;
}

struct ParticleInstance {
    glm::vec4 positionSize{0.f}; // world position, edge length
    glm::vec4 color{1.f};
};

struct ParticleBatch {
    const Texture* texture = nullptr;
    ShaderKind kind = ShaderKind::Additive; // additive, or alpha blended for every other kind
    uint32_t first = 0;
    uint32_t count = 0;
};

// Lines and trails arrive as camera-facing triangles.
struct LineVertex {
    glm::vec4 position{0.f, 0.f, 0.f, 1.f};
    glm::vec4 color{1.f};
};

struct LineBatch {
    ShaderKind kind = ShaderKind::Unlit; // additive, or alpha blended
    uint32_t first = 0;
    uint32_t count = 0; // vertices
};

struct PointLightData {
    glm::vec4 positionRange{0.f};
    glm::vec4 color{0.f};
};

struct Lighting {
    glm::vec3 ambient{0.4f};
    bool hasSun = false;
    glm::vec3 sunDirection{0.f, -1.f, 0.f}; // the way the light travels
    glm::vec3 sunColor{0.f};
    static constexpr int kMaxPointLights = 4;
    int pointCount = 0;
    PointLightData points[kMaxPointLights];
};

struct ShadowPass {
    bool isEnabled = false;
    int resolution = 1024;
    glm::mat4 lightViewProjection{1.f};
    std::span<const DrawBatch> batches;
    std::span<const InstanceData> instances;
};

struct ViewPass {
    const Camera* camera = nullptr;
    glm::mat4 view{1.f};
    glm::mat4 projection{1.f};
    glm::mat4 viewProjection{1.f};
    glm::vec3 eye{0.f};
    glm::ivec4 pixelRect{0}; // x, y from the bottom left, width, height
    int targetWidth = 0;
    int targetHeight = 0;
    RenderTexture* target = nullptr; // null = the screen
    bool clearsColor = true;
    glm::vec4 clearColor{0.f, 0.f, 0.f, 1.f};
    bool hasBloom = false;
    float bloomThreshold = 0.8f;
    float bloomIntensity = 0.8f;
    bool hasBlur = false;
    float blurStrength = 1.f;
    bool receivesShadows = false;

    std::span<const DrawBatch> batches; // opaque first, then transparent, then additive
    std::span<const InstanceData> instances;
    std::span<const MeshRenderer* const> sources; // the renderer of each instance
    std::span<const ParticleBatch> particleBatches;
    std::span<const ParticleInstance> particles;
    std::span<const LineBatch> lineBatches;
    std::span<const LineVertex> lineVertices;
};

// Where frames go. The renderer does the culling, batching and particle work; a backend only draws
// what it is handed (GL) or keeps it for tests to read (null).
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* Name() const = 0;
    virtual void BeginFrame(int screenWidth, int screenHeight) = 0;
    virtual void DrawShadows(const ShadowPass& shadows) = 0;
    virtual void DrawView(const ViewPass& view, const Lighting& lighting, const ShadowPass& shadows) = 0;
    // Quads in draw order (ascending layer, then call order), over everything drawn so far.
    virtual void DrawScreenQuads(std::span<const ScreenQuad* const> quads, int screenWidth,
                                 int screenHeight) = 0;
    virtual void EndFrame() = 0;
    // The render texture's pixels, rows top to bottom.
    virtual std::shared_ptr<Texture> ReadPixels(RenderTexture& target) = 0;
};

} // namespace engine
