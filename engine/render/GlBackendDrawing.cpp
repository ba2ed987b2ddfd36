/*
 * Issues the draw calls for a 3D view and its image effects, and sets the GL state they depend on.
 * Use3dState gives the resting state: DrawMeshes, DrawLines and DrawParticles build on it, change
 * blending, culling or depth writes as they need, and put them back before they return.
 * PostProcess switches to flat full-screen drawing instead, reads the `scene` target, works
 * through the half-size targets and calls Use3dState at the end. A program without an id is passed
 * over, so its draws are missing while the rest of the frame goes on.
 */
#include "engine/render/GlBackendImpl.h"

namespace engine {

// Each mode that blends sets its factors again, because None only switches blending off and leaves
// the old factors in place.
void GlBackend::Impl::SetBlend(Blend b) {
    switch (b) {
    case Blend::None:
        glDisable(GL_BLEND);
        break;
    case Blend::Alpha:
        // Worked case for the alpha factors: source alpha 0.5 over 1 gives 0.5 * 1 + 1 * 0.5 = 1.
        // With GL_SRC_ALPHA in place of GL_ONE it would be 0.25 + 0.5 = 0.75.
        glEnable(GL_BLEND);
        // Destination alpha stays 1 over an opaque picture, so screenshots come out opaque.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::Premultiplied:
        glEnable(GL_BLEND);
        // The source colour counts as already scaled by its alpha, so it is added whole; alpha
        // only decides how much of the background remains.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::Additive:
        glEnable(GL_BLEND);
        // Adds light to the colour and leaves the destination's alpha as it was.
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
}

// The scissor test is not part of this state, so code that turns it on or off has to manage it
// itself.
void GlBackend::Impl::Use3dState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    // Front faces run clockwise on screen, as the meshes are built.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    SetBlend(Blend::None);
}

// Fills a program's per-view uniforms once per pass: the stamp remembers the last pass that filled
// them, and later batches with the same program return at once. `passStamp` must therefore move on
// before a new view, or the old camera and lights would stay. The program has to be current
// already, since glUniform writes to whichever one is in use.
void GlBackend::Impl::SetLighting(Program& p, const ViewPass& view, const Lighting& l, bool shadows) {
    if (p.passStamp == passStamp) return;
    p.passStamp = passStamp;
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
    glUniform3fv(p.ambient, 1, &l.ambient[0]);
    // Without a sun its colour is black, so the shader's sun term adds nothing and needs no switch
    // of its own.
    glm::vec3 sunColor = l.hasSun ? l.sunColor : glm::vec3(0.f);
    glUniform3fv(p.sunDirection, 1, &l.sunDirection[0]);
    glUniform3fv(p.sunColor, 1, &sunColor[0]);
    glUniform1i(p.pointCount, l.pointCount);
    if (l.pointCount > 0) {
        // The arrays have a fixed size, so `pointCount` must not exceed kMaxPointLights. Positions
        // and colours are split up because the shader takes them as two separate arrays.
        glm::vec4 pos[Lighting::kMaxPointLights], col[Lighting::kMaxPointLights];
        for (int i = 0; i < l.pointCount; ++i) {
            pos[i] = l.points[i].positionRange;
            col[i] = l.points[i].color;
        }
        glUniform4fv(p.pointPositionRange, l.pointCount, &pos[0][0]);
        glUniform4fv(p.pointColor, l.pointCount, &col[0][0]);
    }
    if (shadows) {
        glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, &lightViewProjection[0][0]);
        // One and a half shadow texels in world units: a texel of 0.1 gives an offset of 0.15.
        glUniform1f(p.normalOffset, shadowWorldTexel * 1.5f);
        float texel = 1.f / static_cast<float>(std::max(shadowSize, 1));
        glUniform2f(p.shadowTexel, texel, texel);
    }
}

// Uploads all instances once, then walks the batches in their given order and switches blending
// and program only where they differ from the previous draw. A run of batches that differ only in
// their mesh goes to DrawSharedMeshes; a lone batch is drawn from the mesh's own buffers.
void GlBackend::Impl::DrawMeshes(const ViewPass& view, const Lighting& lighting, bool useShadows) {
    if (view.instances.empty()) return;
    Upload(instanceBuffer, view.instances.data(), view.instances.size() * sizeof(InstanceData));
    if (useShadows) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowDepth);
        glActiveTexture(GL_TEXTURE0);
    }
    Blend current = Blend::None;
    GLuint currentProgram = 0;
    const size_t n = view.batches.size();
    // Each turn handles the run [i, end). If batches 0 to 2 can share a draw and 3 cannot, the
    // first turn covers 0 to 2 and the next starts at 3. Without multi-draw each run is one batch
    // long.
    for (size_t i = 0, end = 0; i < n; i = end) {
        end = i + 1;
        if (hasMultiDraw)
            while (end < n && SharesMeshDraw(view.batches[i], view.batches[end]))
                ++end;
        const DrawBatch& b = view.batches[i];
        // Only a lone batch is dropped here; DrawSharedMeshes leaves out the empty ones inside a
        // longer run.
        if (end - i == 1 && (!b.mesh || b.count == 0)) continue;
        Blend want = b.kind == ShaderKind::Additive ? Blend::Additive
                     : b.isTransparent              ? Blend::Alpha
                                                    : Blend::None;
        if (want != current) {
            SetBlend(want);
            // Blended surfaces are still tested against depth but do not write it, so they cannot
            // hide what is drawn behind them later.
            glDepthMask(want == Blend::None ? GL_TRUE : GL_FALSE);
            current = want;
        }
        const bool lit = b.kind == ShaderKind::Lit || b.kind == ShaderKind::Dissolve;
        Program& p = MeshProgram(b.kind, useShadows && lit);
        if (!p.id) continue;
        if (p.id != currentProgram) {
            glUseProgram(p.id);
            currentProgram = p.id;
        }
        SetLighting(p, view, lighting, useShadows && lit);
        glBindTexture(GL_TEXTURE_2D, TextureOf(b.texture));
        if (end - i > 1) {
            DrawSharedMeshes(view.batches.subspan(i, end - i));
            continue;
        }
        if (!PrepareMesh(*b.mesh)) continue;
        // PrepareMesh may leave the mesh's vertex buffer bound, and glVertexAttribPointer records
        // whichever array buffer is bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        SetInstancePointers(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->gpu.indexCount),
                                GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    SetBlend(Blend::None);
}

// Turns each batch into one indirect command. PlaceShared may enlarge the buffers halfway through
// the loop, but the offsets in earlier commands stay right because the old contents are copied to
// the same positions.
void GlBackend::Impl::DrawSharedMeshes(std::span<const DrawBatch> batches) {
    commands.clear();
    for (const DrawBatch& b : batches) {
        if (!b.mesh || b.count == 0 || !PlaceShared(*b.mesh)) continue;
        const Mesh::SharedSlot& slot = b.mesh->shared;
        commands.push_back(DrawCommand{slot.indexCount, b.count, slot.firstIndex,
                                       static_cast<GLint>(slot.baseVertex), b.first});
    }
    if (commands.empty()) return;
    // Bound only after the loop, because PlaceShared can create this vertex array and unbinds it
    // when it adds a mesh.
    glBindVertexArray(shared.vertexArray);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, shared.commands);
    glBufferData(GL_DRAW_INDIRECT_BUFFER, static_cast<GLsizeiptr>(commands.size() * sizeof(DrawCommand)),
                 commands.data(), GL_STREAM_DRAW);
    // The instances sit where each batch's run starts: every command names its own first instance.
    glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(commands.size()),
                                0);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void GlBackend::Impl::DrawLines(const ViewPass& view) {
    if (view.lineVertices.empty()) return;
    Program& p = Lazy(line, gl_shaders::kLineVertex, gl_shaders::kLineFragment, "line");
    if (!p.id) return;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
    glBindVertexArray(lineVao);
    Upload(lineBuffer, view.lineVertices.data(), view.lineVertices.size() * sizeof(LineVertex));
    // Lines arrive as ready triangles that may face either way, so culling is off. They are tested
    // against depth without writing it.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    for (const LineBatch& b : view.lineBatches) {
        SetBlend(b.kind == ShaderKind::Additive ? Blend::Additive : Blend::Premultiplied);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    SetBlend(Blend::None);
}

void GlBackend::Impl::DrawParticles(const ViewPass& view) {
    if (view.particles.empty()) return;
    Program& p = Lazy(particle, gl_shaders::kParticleVertex, gl_shaders::kParticleFragment, "particle");
    if (!p.id) return;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
    // The view matrix's rows are the camera's axes.
    glm::vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
    // glm indexes by column first, so a row is gathered from the same component of three columns.
    glm::vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
    glUniform3fv(p.cameraRight, 1, &right[0]);
    glUniform3fv(p.cameraUp, 1, &up[0]);
    glBindVertexArray(particleVao);
    // Upload leaves this buffer bound, and the attribute pointers set in the loop below rely on
    // that.
    Upload(particleBuffer, view.particles.data(), view.particles.size() * sizeof(ParticleInstance));
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    for (const ParticleBatch& b : view.particleBatches) {
        SetBlend(b.kind == ShaderKind::Additive ? Blend::Additive : Blend::Premultiplied);
        glUniform1i(p.useTexture, b.texture ? 1 : 0);
        // A batch without a texture gets the white one, so the sampler has a valid texture even
        // when the flag tells the shader not to use it.
        glBindTexture(GL_TEXTURE_2D, TextureOf(b.texture));
        // The draw call counts instances from zero, so a batch is reached by moving the attribute
        // pointers to its first particle.
        const size_t base = b.first * sizeof(ParticleInstance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                              reinterpret_cast<const void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                              reinterpret_cast<const void*>(base + offsetof(ParticleInstance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    SetBlend(Blend::None);
}

// Draws one triangle from three vertices that have no attributes; the caller must have bound a
// vertex array, the program and the source texture. A null target means the default framebuffer.
void GlBackend::Impl::FullscreenPass(Target* into, int x, int y, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, into ? into->framebuffer : 0);
    glViewport(x, y, w, h);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Blurs along one axis. The source must not be the target's own texture, since GL leaves reading
// and writing the same image undefined.
void GlBackend::Impl::BlurInto(Program& p, GLuint source, Target& into, glm::vec2 direction) {
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform2f(p.direction, direction.x, direction.y);
    FullscreenPass(&into, 0, 0, into.width, into.height);
}

// Bloom ends up in halfA and the blurred view in halfC; the composite then joins them with `scene`
// and writes into the view's rectangle of the destination.
void GlBackend::Impl::PostProcess(const ViewPass& view, GLuint destination) {
    const int w = view.pixelRect.z, h = view.pixelRect.w;
    // A 1280x720 view works at 640x360; a side of one pixel stays at one.
    const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    SetBlend(Blend::None);
    glBindVertexArray(emptyVao);
    glActiveTexture(GL_TEXTURE0);
    Program& bl = Lazy(blur, gl_shaders::kFullscreenVertex, gl_shaders::kBlurFragment, "blur");
    if (view.hasBloom) {
        PrepareTarget(halfA, hw, hh, false);
        PrepareTarget(halfB, hw, hh, false);
        Program& br =
            Lazy(bright, gl_shaders::kFullscreenVertex, gl_shaders::kBrightFragment, "bright pass");
        if (br.id && bl.id) {
            glUseProgram(br.id);
            glUniform1f(br.threshold, view.bloomThreshold);
            glBindTexture(GL_TEXTURE_2D, scene.color);
            FullscreenPass(&halfA, 0, 0, hw, hh);
            glUseProgram(bl.id);
            for (int i = 0; i < 2; ++i) {
                // The step is one texel of the half-size image. Going across into halfB and then
                // down into halfA leaves each round's result in halfA, where the next round and
                // the composite look for it.
                BlurInto(bl, halfA.color, halfB, {1.f / static_cast<float>(hw), 0.f});
                BlurInto(bl, halfB.color, halfA, {0.f, 1.f / static_cast<float>(hh)});
            }
        }
    }
    if (view.hasBlur && bl.id) {
        PrepareTarget(halfC, hw, hh, false);
        PrepareTarget(halfD, hw, hh, false);
        glUseProgram(bl.id);
        // Strength 1 gives 3 rounds, 0 still gives one, and 5 would give 15 but stops at 8.
        const int rounds = std::clamp(static_cast<int>(std::lround(view.blurStrength * 3.f)), 1, 8);
        // The first round reads the full-size scene and shrinks it on the way; later rounds only
        // pass the picture between halfC and halfD.
        BlurInto(bl, scene.color, halfD, {1.f / static_cast<float>(hw), 0.f});
        BlurInto(bl, halfD.color, halfC, {0.f, 1.f / static_cast<float>(hh)});
        for (int i = 1; i < rounds; ++i) {
            BlurInto(bl, halfC.color, halfD, {1.f / static_cast<float>(hw), 0.f});
            BlurInto(bl, halfD.color, halfC, {0.f, 1.f / static_cast<float>(hh)});
        }
    }
    Program& c =
        Lazy(composite, gl_shaders::kFullscreenVertex, gl_shaders::kCompositeFragment, "composite");
    if (c.id) {
        glUseProgram(c.id);
        glUniform1i(c.useBloom, view.hasBloom && halfA.color ? 1 : 0);
        glUniform1i(c.useBlur, view.hasBlur && halfC.color ? 1 : 0);
        glUniform1f(c.bloomIntensity, view.bloomIntensity);
        // Bound from unit 2 down to 0 so that unit 0 is left active, which the texture binds
        // elsewhere count on.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, halfC.color);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, halfA.color);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene.color);
        glBindFramebuffer(GL_FRAMEBUFFER, destination);
        glViewport(view.pixelRect.x, view.pixelRect.y, w, h);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
    Use3dState();
}

} // namespace engine
