/*
 * Records what a frame would show instead of drawing it. Between BeginFrame and EndFrame, the
 * shadow pass, views and screen quads are copied into `current`; EndFrame swaps that with `last`,
 * the frame the queries read, so nothing recorded is visible to them until its frame has ended.
 * Views drawn outside a frame go to `onDemand` instead. Render textures get a single fill colour,
 * which ReadPixels turns into a picture.
 */
#include "engine/render/NullBackend.h"

#include <algorithm>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace engine {

void NullBackend::BeginFrame(int screenWidth, int screenHeight) {
    // Only the count goes back to zero: the View objects stay, so DrawView can refill their
    // vectors without losing capacity.
    usedViews = 0;
    current.quads.clear();
    current.hasShadowPass = false;
    current.shadowCasterCount = 0;
    current.screenWidth = screenWidth;
    current.screenHeight = screenHeight;
    isInFrame = true;
}

void NullBackend::DrawShadows(const ShadowPass& shadows) {
    // An on-demand render may send shadows outside a frame; they are dropped, so `current` changes
    // only while a frame is open.
    if (!isInFrame) return;
    current.hasShadowPass = shadows.isEnabled;
    current.shadowCasterCount = static_cast<int>(shadows.instances.size());
}

void NullBackend::DrawView(const ViewPass& pass, const Lighting& lighting, const ShadowPass&) {
    // Views are reused frame after frame, so a steady scene records without allocating.
    View* slot;
    if (isInFrame) {
        if (usedViews == current.views.size()) current.views.emplace_back();
        slot = &current.views[usedViews++];
        current.lighting = lighting;
    } else {
        // Kept for tests; a long run keeps only the latest few, the oldest one's memory taking the newest.
        if (onDemand.size() >= 16)
            std::rotate(onDemand.begin(), onDemand.begin() + 1, onDemand.end());
        else
            onDemand.emplace_back();
        // Either way the slot is at the back: with 16 kept, the rotation has just moved element 0
        // there, so the list still runs from oldest to newest.
        slot = &onDemand.back();
    }
    View& v = *slot;
    v.camera = pass.camera;
    v.target = pass.target;
    v.pixelRect = pass.pixelRect;
    v.clearsColor = pass.clearsColor;
    v.clearColor = pass.clearColor;
    v.hasBloom = pass.hasBloom;
    v.hasBlur = pass.hasBlur;
    v.viewProjection = pass.viewProjection;
    v.isOnDemand = !isInFrame;
    v.batches.assign(pass.batches.begin(), pass.batches.end());
    v.draws.clear();
    // Each batch names a range in arrays shared by the whole pass: first 3 and count 2 reads
    // instances 3 and 4, and `sources` is indexed in step with them.
    for (const DrawBatch& b : pass.batches)
        for (uint32_t i = b.first; i < b.first + b.count; ++i) {
            const InstanceData& d = pass.instances[i];
            v.draws.push_back(
                Draw{pass.sources[i], b.mesh, b.kind, d.color, d.params.x, d.model,
                     glm::mat3(glm::vec3(d.normal0), glm::vec3(d.normal1), glm::vec3(d.normal2))});
        }
    v.particleCount = static_cast<int>(pass.particles.size());
    v.lineVertexCount = static_cast<int>(pass.lineVertices.size());
    if (pass.target) {
        pass.target->hasContent = true;
        if (pass.clearsColor) pass.target->headlessFill = pass.clearColor;
    }
}

void NullBackend::DrawScreenQuads(std::span<const ScreenQuad* const> quads, int, int) {
    for (const ScreenQuad* q : quads)
        current.quads.push_back(*q);
}

void NullBackend::EndFrame() {
    // Drops slots left from a longer earlier frame: with three kept and two used, the third would
    // otherwise pass for a view of this one.
    current.views.resize(usedViews);
    std::swap(last, current);
    usedViews = 0;
    isInFrame = false;
    ++presented;
}

std::shared_ptr<Texture> NullBackend::ReadPixels(RenderTexture& target) {
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, cut to
    // 255.
    glm::vec4 c = glm::clamp(target.headlessFill, 0.f, 1.f) * 255.f + 0.5f;
    // In recycled memory (the pixels are written only when asked for): the result screen's picture of
    // the level, read at its end, costs no heap call.
    auto texture = std::allocate_shared<Texture>(
        ListAllocator<Texture>(), target.Width(), target.Height(),
        glm::u8vec4(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
                    static_cast<uint8_t>(c.a)));
    texture->SetName("render texture");
    return texture;
}

void NullBackend::Reset() {
    current = Frame{};
    last = Frame{};
    usedViews = 0;
    onDemand.clear();
    isInFrame = false;
    presented = 0;
}

const NullBackend::View* NullBackend::ViewOf(const Camera* camera) const {
    for (const View& v : last.views)
        if (v.camera == camera) return &v;
    return nullptr;
}

bool NullBackend::Drew(const Camera* camera, const MeshRenderer* renderer) const {
    const View* v = ViewOf(camera);
    if (!v) return false;
    return std::any_of(v->draws.begin(), v->draws.end(),
                       [&](const Draw& d) { return d.renderer == renderer; });
}

} // namespace engine
