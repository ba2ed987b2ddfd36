#pragma once

// The renderer's own bookkeeping, shared by the files that make up the Renderer class.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"

namespace engine {

class NullBackend;

namespace render_detail {

// One renderer that can be drawn this frame, with its world sphere for culling.
struct Item {
    const MeshRenderer* renderer = nullptr;
    glm::vec4 sphere{0.f}; // centre, radius
    uint32_t layerBit = 0;
    uint32_t firstPart = 0;
    uint32_t partCount = 0;
    bool isShadowCaster = false;
};

// One (renderer, material) pair: what one instance of a batch gets.
struct Part {
    InstanceData data;
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;
    ShaderKind kind = ShaderKind::Lit;
    bool isTransparent = false;
};

// Groups parts into batches by (mesh, texture, kind, transparency) without allocating once warm:
// an open-addressed table that is emptied by bumping a stamp.
class BatchTable {
public:
    void Begin(size_t expectedBatches);
    uint32_t Find(const Part& part);
    size_t Count() const { return keys.size(); }
    const Part& Key(uint32_t batch) const { return *keys[batch]; }

private:
    struct Slot {
        const Part* key = nullptr;
        uint32_t batch = 0;
        uint32_t stamp = 0;
    };
    std::vector<Slot> slots;
    std::vector<const Part*> keys;
    uint32_t stamp = 0;
};

// The output of one batching run: batches in draw order and their instances back to back.
struct BatchOutput {
    std::vector<DrawBatch> batches;
    std::vector<InstanceData> instances;
    std::vector<const MeshRenderer*> sources;
};

} // namespace render_detail

struct Renderer::State {
    std::unique_ptr<RenderBackend> backend;
    NullBackend* null = nullptr;
    Window* window = nullptr;
    bool isGL = false;

    std::vector<MeshRenderer*> meshRenderers;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<LineRenderer*> lines;
    std::vector<TrailRenderer*> trails;
    std::vector<ParticleSystem*> particleSystems;

    // Per frame.
    std::vector<render_detail::Item> items;
    std::vector<render_detail::Part> parts;
    std::vector<Camera*> cameraOrder;
    Lighting lighting;
    ShadowPass shadow;
    const Camera* shadowCamera = nullptr;
    bool isFrameOpen = false;

    // Per pass, reused.
    render_detail::BatchTable table;
    std::vector<uint32_t> chosen;     // part indices
    std::vector<uint32_t> partItems;  // the item of each chosen part
    std::vector<uint32_t> partBatch;  // batch of each chosen part
    std::vector<uint32_t> batchStart; // write cursor per batch
    std::vector<uint32_t> batchOrder;
    render_detail::BatchOutput view;
    render_detail::BatchOutput casters;
    std::vector<ParticleInstance> particles;
    std::vector<ParticleBatch> particleBatches;
    std::vector<LineVertex> lineVertices;
    std::vector<LineBatch> lineBatches;
    std::vector<const ScreenQuad*> quadOrder;

    Stats stats;
};

} // namespace engine
