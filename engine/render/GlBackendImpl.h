#pragma once

// The OpenGL backend's state, shared by its sources: GlBackend.cpp (the frame's passes),
// GlBackendShaders.cpp, GlBackendResources.cpp (meshes, textures, targets, the shadow map) and
// GlBackendDrawing.cpp (GL state and the draw calls). Internal to the backend.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/DriverAllocations.h"
#include "engine/render/GlBackend.h"
#include "engine/render/GlShaders.h"
#include "engine/render/GpuGarbage.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace engine::gl {

struct Program {
    GLuint id = 0;
    bool isTried = false;
    GLint viewProjection = -1, lightViewProjection = -1, normalOffset = -1;
    GLint ambient = -1, sunDirection = -1, sunColor = -1;
    GLint pointCount = -1, pointPositionRange = -1, pointColor = -1, shadowTexel = -1;
    GLint cameraRight = -1, cameraUp = -1, useTexture = -1, screenSize = -1;
    GLint threshold = -1, direction = -1, useBloom = -1, useBlur = -1, bloomIntensity = -1;
    uint64_t passStamp = 0;
};

// A colour target (float when asked and supported) with an optional depth buffer.
struct Target {
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

enum class Blend { None, Alpha, Premultiplied, Additive };

constexpr GLsizei kInstanceStride = sizeof(InstanceData);

} // namespace engine::gl

namespace engine {

// Only the backend's own sources include this header.
using namespace gl;

struct GlBackend::Impl {
    Window& window;
    bool isGles = false;
    bool isReady = false;
    bool hasLoggedGlError = false;
    bool hasFloatTargets = true;
    uint32_t context = 0;

    Program mesh[4][2];
    Program depth[2];
    Program particle, line, quad, bright, blur, composite;

    GLuint instanceBuffer = 0;
    GLuint particleVao = 0, particleCorners = 0, particleIndices = 0, particleBuffer = 0;
    GLuint lineVao = 0, lineBuffer = 0;
    GLuint quadVao = 0, quadBuffer = 0;
    GLuint emptyVao = 0;
    GLuint shadowFramebuffer = 0, shadowDepth = 0;
    int shadowSize = 0;
    bool isShadowValid = false;
    glm::mat4 lightViewProjection{1.f};
    float shadowWorldTexel = 0.1f;
    Target scene, halfA, halfB, halfC, halfD;
    uint64_t passStamp = 0;
    std::vector<float> scratch;
    std::vector<float> quadVertices;

    // Every mesh drawn together with others has a copy in one pair of shared buffers, so that one
    // indirect call draws several meshes (GL 4.3; elsewhere each mesh is drawn on its own). The
    // buffers only grow; once they hold far more than the meshes in use, they start over.
    struct DrawCommand {
        GLuint count, instanceCount, firstIndex;
        GLint baseVertex;
        GLuint baseInstance;
    };
    struct SharedMeshes {
        GLuint vertexArray = 0, vertices = 0, indices = 0, commands = 0;
        uint32_t vertexCount = 0, vertexCapacity = 0, indexCount = 0, indexCapacity = 0;
        uint32_t generation = 1;
        uint32_t settledVertexCount = 0; // the fill one frame after starting over
        bool isSettling = true;
    } shared;
    bool hasMultiDraw = false;
    std::vector<DrawCommand> commands;

    explicit Impl(Window& w) : window(w) {}

    // ---------------------------------------------------------------- shaders
    std::string Prefix(const std::string& defines) const;
    GLuint Stage(GLenum type, const std::string& source, const char* what);
    void Build(Program& p, const char* vs, const char* fs, const std::string& defines, const char* what);
    Program& MeshProgram(ShaderKind kind, bool shadows);
    Program& DepthProgram(bool dissolve);
    Program& Lazy(Program& p, const char* vs, const char* fs, const char* what);

    // ---------------------------------------------------------------- resources
    GLuint TextureOf(const Texture* source);
    void SetInstancePointers(size_t firstInstance);
    // Uploads the mesh when it is new to this context or has changed; false when it has nothing to draw.
    bool PrepareMesh(const Mesh& m);
    // Into the bound vertex array: a mesh's vertices and indices, and the instances from the start.
    void PointMeshAttributes(GLuint vertices, GLuint indices);
    // The mesh's vertices as the mesh programs read them, into `scratch`.
    void FillVertexScratch(const Mesh& m);
    // Copies the mesh into the shared buffers when it is not there yet; false when it has nothing to draw.
    bool PlaceShared(const Mesh& m);
    void GrowShared(uint32_t vertices, uint32_t indices);
    // Between frames: starts the shared buffers over once they hold mostly stale copies.
    void TidyShared();
    void ReleaseShared();
    void Upload(GLuint buffer, const void* data, size_t bytes);
    void ReleaseTarget(Target& t);
    void PrepareTarget(Target& t, int width, int height, bool hasDepth);
    bool PrepareRenderTexture(RenderTexture& rt);
    void PrepareShadowMap(int size);
    void DrainGarbage();

    // ---------------------------------------------------------------- state
    static void SetBlend(Blend b);
    static void Use3dState();
    void SetLighting(Program& p, const ViewPass& view, const Lighting& l, bool shadows);

    // ---------------------------------------------------------------- drawing
    void DrawMeshes(const ViewPass& view, const Lighting& lighting, bool useShadows);
    // Draws batches [first, end), which share everything but their meshes, in one call.
    void DrawSharedMeshes(std::span<const DrawBatch> batches);
    void DrawLines(const ViewPass& view);
    void DrawParticles(const ViewPass& view);
    void FullscreenPass(Target* into, int x, int y, int w, int h);
    void BlurInto(Program& p, GLuint source, Target& into, glm::vec2 direction);
    void PostProcess(const ViewPass& view, GLuint destination);
};

} // namespace engine
