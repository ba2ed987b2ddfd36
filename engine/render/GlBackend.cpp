/*
 * Draws the engine's frames with OpenGL. The constructor sets up the vertex layouts and first
 * programs, and the shared state lives in Impl. Within a frame, BeginFrame clears the screen and
 * marks the shadow map stale, DrawShadows fills the map, DrawView draws a camera using it,
 * DrawScreenQuads puts flat quads on top and EndFrame presents the window. DrawShadows must come
 * before the views that should receive shadows. Passes set the state they rely on and bind the
 * default framebuffer again when they finish.
 */
#include "engine/render/GlBackendImpl.h"

namespace engine {

GlBackend::GlBackend(Window& window) : impl(std::make_unique<Impl>(window)) {
    Impl& g = *impl;
    DriverAllocations driver;
    g.isGles = window.IsGles();
    // Indirect draws with their own first instance each.
    g.hasMultiDraw = !g.isGles && epoxy_gl_version() >= 43;
    // GL object names mean something only in the context that made them. The serial lets the
    // destructor tell whether that context is still the live one.
    g.context = GpuGarbage::NextContextSerial();
    GpuGarbage::SetLiveContext(g.context);

    glGenBuffers(1, &g.instanceBuffer);
    glGenVertexArrays(1, &g.emptyVao);

    glGenVertexArrays(1, &g.particleVao);
    glGenBuffers(1, &g.particleCorners);
    glGenBuffers(1, &g.particleIndices);
    glGenBuffers(1, &g.particleBuffer);
    // A vertex array records, for each attribute, the buffer bound when its pointer is set. The
    // corner buffer must therefore be bound for attribute 0 and the particle buffer for attributes
    // 1 and 2.
    glBindVertexArray(g.particleVao);
    const float corners[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
    const uint16_t cornerIndices[] = {0, 1, 2, 0, 2, 3};
    glBindBuffer(GL_ARRAY_BUFFER, g.particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // The element buffer binding is stored in the bound vertex array, so this has to happen while
    // particleVao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.particleIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof cornerIndices, cornerIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, g.particleBuffer);
    for (GLuint a = 1; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
        // Attributes 1 and 2 advance once per particle, while the four corners repeat for each.
        glVertexAttribDivisor(a, 1);
    }
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));

    glGenVertexArrays(1, &g.lineVao);
    glGenBuffers(1, &g.lineBuffer);
    glBindVertexArray(g.lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.lineBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, color)));

    glGenVertexArrays(1, &g.quadVao);
    glGenBuffers(1, &g.quadBuffer);
    glBindVertexArray(g.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadBuffer);
    for (GLuint a = 0; a <= 3; ++a)
        glEnableVertexAttribArray(a);
    // Position, uv, colour and whether the quad is a flat colour.
    constexpr GLsizei kQuadStride = 9 * sizeof(float);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kQuadStride, nullptr);
    // Byte offsets into nine floats: position at 0, uv at 8, colour at 16, the flat flag at 32,
    // with the next vertex at 36. DrawScreenQuads must push its values in this order.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kQuadStride, reinterpret_cast<const void*>(8));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kQuadStride, reinterpret_cast<const void*>(16));
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kQuadStride, reinterpret_cast<const void*>(32));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The two programs every frame needs; if these build, the rest are the same language.
    g.MeshProgram(ShaderKind::Lit, false);
    g.Lazy(g.quad, gl_shaders::kQuadVertex, gl_shaders::kQuadFragment, "screen quad");
    // A GL error left over from the setup above also makes the backend not ready, even when both
    // programs were built.
    g.isReady =
        g.mesh[static_cast<int>(ShaderKind::Lit)][0].id != 0 && g.quad.id != 0 && glGetError() == GL_NO_ERROR;
    Impl::Use3dState();
}

GlBackend::~GlBackend() {
    Impl& g = *impl;
    // Only delete while this backend's context is still the live one.
    if (GpuGarbage::LiveContext() == g.context) {
        // If another context were live, the same numbers could name its objects, and deleting them
        // would destroy those instead.
        g.DrainGarbage();
        for (auto& row : g.mesh)
            for (Program& p : row)
                if (p.id) glDeleteProgram(p.id);
        for (Program* p :
             {&g.depth[0], &g.depth[1], &g.particle, &g.line, &g.quad, &g.bright, &g.blur, &g.composite})
            if (p->id) glDeleteProgram(p->id);
        // GL ignores the name 0 in these calls, so the entries need no check of their own.
        GLuint buffers[] = {g.instanceBuffer, g.particleCorners, g.particleIndices,
                            g.particleBuffer, g.lineBuffer,      g.quadBuffer};
        glDeleteBuffers(6, buffers);
        GLuint arrays[] = {g.particleVao, g.lineVao, g.quadVao, g.emptyVao};
        glDeleteVertexArrays(4, arrays);
        if (g.shadowFramebuffer) glDeleteFramebuffers(1, &g.shadowFramebuffer);
        if (g.shadowDepth) glDeleteTextures(1, &g.shadowDepth);
        for (Target* t : {&g.scene, &g.halfA, &g.halfB, &g.halfC, &g.halfD})
            g.ReleaseTarget(*t);
        g.ReleaseShared();
        GpuGarbage::SetLiveContext(0);
    }
}

bool GlBackend::IsReady() const {
    return impl->isReady;
}

void GlBackend::BeginFrame(int screenWidth, int screenHeight) {
    Impl& g = *impl;
    DriverAllocations driver;
    g.DrainGarbage();
    g.TidyShared();
    // Until DrawShadows runs again, views draw without shadows rather than with last frame's map.
    g.isShadowValid = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The scissor box and the depth mask both limit glClear; left over from an earlier pass, they
    // would keep parts of the old frame.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, screenWidth, screenHeight);
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlBackend::DrawShadows(const ShadowPass& shadows) {
    Impl& g = *impl;
    DriverAllocations driver;
    // Leaves isShadowValid false when no shadow pass was made this frame, which DrawView checks.
    if (!shadows.isEnabled) return;
    g.PrepareShadowMap(shadows.resolution);
    g.lightViewProjection = shadows.lightViewProjection;
    // The light's projection is orthographic: its first row's length is 1 / half-width.
    glm::vec3 row0(shadows.lightViewProjection[0][0], shadows.lightViewProjection[1][0],
                   shadows.lightViewProjection[2][0]);
    // The world size of one shadow texel: the box's full width divided by the resolution. With a
    // half-width of 50 the row's length is 0.02, and at 2048 texels this gives about 0.049. The
    // lower limit avoids dividing by zero.
    g.shadowWorldTexel = 2.f / (static_cast<float>(shadows.resolution) * std::max(glm::length(row0), 1e-6f));
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFramebuffer);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDisable(GL_SCISSOR_TEST);
    Impl::Use3dState();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, so that lit surfaces do not shadow
    // themselves through rounding.
    glPolygonOffset(1.5f, 2.f);
    if (!shadows.instances.empty()) {
        g.Upload(g.instanceBuffer, shadows.instances.data(), shadows.instances.size() * sizeof(InstanceData));
        GLuint current = 0;
        for (const DrawBatch& b : shadows.batches) {
            if (!b.mesh || b.count == 0) continue;
            Program& p = g.DepthProgram(b.kind == ShaderKind::Dissolve);
            if (!p.id) continue;
            // Programs are switched only when the batch needs another one, and the matrix is set
            // at that moment because uniforms belong to a program.
            if (p.id != current) {
                glUseProgram(p.id);
                glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, &shadows.lightViewProjection[0][0]);
                current = p.id;
            }
            if (!g.PrepareMesh(*b.mesh)) continue;
            // Bound again for each batch, so that the instance pointers do not depend on what
            // PrepareMesh left bound.
            glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
            // This draw call takes no first instance, so the batch's start goes in through the
            // pointers.
            g.SetInstancePointers(b.first);
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->gpu.indexCount),
                                    GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        }
        glBindVertexArray(0);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Also set when nothing was drawn: a cleared map is valid and simply holds no casters.
    g.isShadowValid = true;
}

void GlBackend::DrawView(const ViewPass& view, const Lighting& lighting, const ShadowPass& shadows) {
    Impl& g = *impl;
    DriverAllocations driver;
    ++g.passStamp;
    GLuint destination = 0;
    if (view.target) {
        // A target that can't be prepared skips the whole view and keeps its hasContent flag as it
        // was.
        if (!g.PrepareRenderTexture(*view.target)) return;
        destination = view.target->gpu.framebuffer;
        view.target->hasContent = true;
    }
    const glm::ivec4 r = view.pixelRect;
    // Effects need the colour behind them, so a depth-only overlay camera draws without them.
    const bool post = (view.hasBloom || view.hasBlur) && view.clearsColor;
    Impl::Use3dState();
    if (post) {
        // The offscreen scene is only as large as the viewport, so drawing starts at 0, 0 there;
        // PostProcess gets the view and the destination to bring the result back.
        g.PrepareTarget(g.scene, r.z, r.w, true);
        glBindFramebuffer(GL_FRAMEBUFFER, g.scene.framebuffer);
        glViewport(0, 0, r.z, r.w);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, destination);
        glViewport(r.x, r.y, r.z, r.w);
        // The viewport does not limit glClear. Without the scissor, a small camera's clear would
        // wipe the whole target, including what other cameras drew.
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x, r.y, r.z, r.w);
    }
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, view.clearColor.a);
    glClear(view.clearsColor ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);

    const bool useShadows = view.receivesShadows && shadows.isEnabled && g.isShadowValid && g.shadowDepth;
    glActiveTexture(GL_TEXTURE0);
    g.DrawMeshes(view, lighting, useShadows);
    g.DrawLines(view);
    g.DrawParticles(view);
    // Runs after meshes, lines and particles, so the effects cover all three.
    if (post) g.PostProcess(view, destination);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlBackend::DrawScreenQuads(std::span<const ScreenQuad* const> quads, int screenWidth, int screenHeight) {
    Impl& g = *impl;
    DriverAllocations driver;
    if (quads.empty()) return;
    Program& p = g.quad;
    if (!p.id) return;
    auto& v = g.quadVertices;
    v.clear();
    for (const ScreenQuad* q : quads) {
        const float flat = q->texture ? 0.f : 1.f;
        const glm::vec4 r = q->rect;
        // The pivot is a fraction of the rectangle: 0.5, 0.5 turns the quad about its centre.
        const glm::vec2 pivot(r.x + r.z * q->pivot.x, r.y + r.w * q->pivot.y);
        const float a = glm::radians(q->rotationDegrees);
        // Counter-clockwise on screen is clockwise in these y-down pixel coordinates.
        const float c = std::cos(a), s = std::sin(a);
        // Rotates a corner about the pivot. At 90 degrees a corner 10 pixels to the right of it
        // moves to 10 pixels above, which is a smaller y here.
        auto corner = [&](float x, float y) {
            glm::vec2 d = glm::vec2(x, y) - pivot;
            return pivot + glm::vec2(d.x * c + d.y * s, -d.x * s + d.y * c);
        };
        const glm::vec2 p00 = corner(r.x, r.y), p10 = corner(r.x + r.z, r.y);
        const glm::vec2 p11 = corner(r.x + r.z, r.y + r.w), p01 = corner(r.x, r.y + r.w);
        const glm::vec4 uv = q->uv;
        const glm::vec4 col = q->color;
        auto push = [&](glm::vec2 pos, float u, float t) {
            v.insert(v.end(), {pos.x, pos.y, u, t, col.r, col.g, col.b, col.a, flat});
        };
        // Two triangles of three vertices each, so quad i starts at vertex i * 6; the draw loop
        // below counts on that.
        push(p00, uv.x, uv.y);
        push(p10, uv.z, uv.y);
        push(p11, uv.z, uv.w);
        push(p00, uv.x, uv.y);
        push(p11, uv.z, uv.w);
        push(p01, uv.x, uv.w);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    Impl::SetBlend(Blend::Alpha);
    glUseProgram(p.id);
    glUniform2f(p.screenSize, static_cast<float>(std::max(screenWidth, 1)),
                static_cast<float>(std::max(screenHeight, 1)));
    glBindVertexArray(g.quadVao);
    g.Upload(g.quadBuffer, v.data(), v.size() * sizeof(float));
    glActiveTexture(GL_TEXTURE0);
    for (size_t i = 0; i < quads.size();) {
        // Neighbouring quads that can share a draw go out together, in their given order. A group
        // from quad 3 up to 5 draws 12 vertices starting at 18. The group's end must lie beyond i,
        // or the loop would not advance.
        const ScreenDraw::DrawGroup group = ScreenDraw::GroupFrom(quads, i);
        const glm::vec4 clip = quads[i]->clip;
        // A negative width or height means the quad is not clipped; a zero size clips everything
        // away.
        if (clip.z >= 0.f && clip.w >= 0.f) {
            glEnable(GL_SCISSOR_TEST);
            // Clip rectangles count y from the top, GL from the bottom: on a screen 720 high, a
            // clip at y 100 with height 50 starts at 570.
            glScissor(static_cast<GLint>(clip.x),
                      static_cast<GLint>(static_cast<float>(screenHeight) - clip.y - clip.w),
                      static_cast<GLsizei>(clip.z), static_cast<GLsizei>(clip.w));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, g.TextureOf(group.texture));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>((group.end - i) * 6));
        i = group.end;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    Impl::Use3dState();
}

void GlBackend::EndFrame() {
    Impl& g = *impl;
    GLenum error = glGetError();
    // Only the first error is logged, so a fault that repeats every frame does not flood the log.
    if (error != GL_NO_ERROR && !g.hasLoggedGlError) {
        g.hasLoggedGlError = true;
        Log::Write("engine: GL error " + std::to_string(error) + " during the frame");
    }
    g.window.Present();
}

// Copies a render texture into a new CPU texture with the top row first. The read waits for the
// GPU to finish its pending drawing, so it is costly within a frame. If the target can't be
// prepared, the texture comes back as it was constructed.
std::shared_ptr<Texture> GlBackend::ReadPixels(RenderTexture& target) {
    Impl& g = *impl;
    DriverAllocations driver;
    const int w = target.Width(), h = target.Height();
    auto texture = std::make_shared<Texture>(w, h);
    texture->SetName("render texture");
    if (!g.PrepareRenderTexture(target)) return texture;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.gpu.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL hands the bottom row first.
    auto& out = texture->MutablePixels();
    const size_t stride = static_cast<size_t>(w) * 4;
    // Reverses the row order: with four rows, output row 0 comes from row 3 of the data read.
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                    out.data() + static_cast<size_t>(y) * stride);
    texture->MarkDirty();
    return texture;
}

} // namespace engine
