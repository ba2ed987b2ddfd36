/*
 * Creates and fills the GL objects that drawing needs when they are first asked for. Textures and
 * meshes remember the context and version of their last upload: another context means new objects,
 * another version means a new upload, and unchanged data costs only a comparison. A mesh can have
 * two independent copies, one in its own buffers through PrepareMesh and one in the shared buffers
 * through PlaceShared, which TidyShared starts over when stale copies pile up. The context must be
 * current for these calls, and many of them leave their bindings changed, so callers bind what
 * they need afterwards.
 */
#include "engine/render/GlBackendImpl.h"

namespace engine {

// Returns a usable texture name even for a null or empty source, by falling back to white. It may
// change the binding of the active unit, but does so only when it creates or uploads, so callers
// bind the result themselves.
GLuint GlBackend::Impl::TextureOf(const Texture* source) {
    const Texture* chosen =
        source && source->Width() > 0 && source->Height() > 0 ? source : Texture::White().get();
    // The GPU slot is the backend's to fill; the image itself is not touched.
    Texture& t = const_cast<Texture&>(*chosen);
    if (t.gpuContext != context || t.gpuId == 0) {
        glGenTextures(1, &t.gpuId);
        t.gpuContext = context;
        // Forgets the version uploaded to an earlier texture, since the new one has no pixels yet.
        t.gpuVersion = 0;
        glBindTexture(GL_TEXTURE_2D, t.gpuId);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (t.gpuVersion != t.Version()) {
        glBindTexture(GL_TEXTURE_2D, t.gpuId);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.Pixels().data());
        t.gpuVersion = t.Version();
    }
    return t.gpuId;
}

// Points the per-instance attributes at the buffer bound to GL_ARRAY_BUFFER, starting at the given
// instance. This lets a plain instanced draw, which counts from zero, begin in the middle: with
// `firstInstance` 5 each pointer starts five strides in. The right vertex array must be bound, as
// it stores the pointers.
void GlBackend::Impl::SetInstancePointers(size_t firstInstance) {
    const size_t base = firstInstance * sizeof(InstanceData);
    auto ptr = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    // A matrix attribute takes one location per column, so the model matrix fills 4 to 7, with 16
    // bytes for each column.
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              ptr(offsetof(InstanceData, model) + 16 * i));
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                          ptr(offsetof(InstanceData, normal0)));
    glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                          ptr(offsetof(InstanceData, normal1)));
    glVertexAttribPointer(10, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                          ptr(offsetof(InstanceData, normal2)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, kInstanceStride, ptr(offsetof(InstanceData, color)));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          ptr(offsetof(InstanceData, params)));
}

namespace {
// Position (3 floats), normal (3) and texture coordinates (2) are interleaved: 32 bytes per
// vertex, starting at bytes 0, 12 and 24. FillVertexScratch and PointMeshAttributes must agree on
// this layout.
constexpr GLsizeiptr kVertexBytes = 8 * sizeof(float);
} // namespace

void GlBackend::Impl::PointMeshAttributes(GLuint vertices, GLuint indices) {
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    for (GLuint a = 0; a <= 2; ++a)
        glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(24));
    // The index buffer binding is stored in the vertex array, so it needs to be made while that
    // array is bound. The array buffer binding is not; each attribute pointer keeps its own buffer
    // instead.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint a = 4; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        // Advances once per instance instead of once per vertex.
        glVertexAttribDivisor(a, 1);
    }
    SetInstancePointers(0);
}

// Leaves the mesh's vertex array bound, ready for the draw that follows.
bool GlBackend::Impl::PrepareMesh(const Mesh& m) {
    Mesh::GpuSlot& g = m.gpu;
    if (g.context != context || g.vertexArray == 0) {
        // Names from another context mean nothing in this one, so they are forgotten and not
        // deleted.
        g = Mesh::GpuSlot{};
        g.context = context;
        glGenVertexArrays(1, &g.vertexArray);
        glGenBuffers(1, &g.vertexBuffer);
        glGenBuffers(1, &g.indexBuffer);
        glBindVertexArray(g.vertexArray);
        PointMeshAttributes(g.vertexBuffer, g.indexBuffer);
    } else {
        glBindVertexArray(g.vertexArray);
    }
    if (g.version != m.Version()) {
        FillVertexScratch(m);
        glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)),
                     scratch.data(), GL_STATIC_DRAW);
        // Goes into the mesh's own index buffer because its vertex array is bound at this point.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m.Indices().size() * sizeof(uint32_t)), m.Indices().data(),
                     GL_STATIC_DRAW);
        g.indexCount = static_cast<uint32_t>(m.IndexCount());
        g.version = m.Version();
    }
    return g.indexCount > 0;
}

// Meshes with fewer normals or texture coordinates than vertices get zeros for the rest. `scratch`
// is reused by each call, so its contents must be uploaded before the next mesh is filled in.
void GlBackend::Impl::FillVertexScratch(const Mesh& m) {
    const auto& v = m.Vertices();
    const auto& n = m.Normals();
    const auto& uv = m.Uv();
    scratch.resize(v.size() * 8);
    for (size_t i = 0; i < v.size(); ++i) {
        glm::vec3 nn = i < n.size() ? n[i] : glm::vec3(0.f);
        glm::vec2 tt = i < uv.size() ? uv[i] : glm::vec2(0.f);
        float* o = &scratch[i * 8];
        o[0] = v[i].x, o[1] = v[i].y, o[2] = v[i].z;
        o[3] = nn.x, o[4] = nn.y, o[5] = nn.z;
        o[6] = tt.x, o[7] = tt.y;
    }
}

// Makes room for the given totals, not for additional amounts. The vertex array is pointed at the
// buffers again on each call, since either of them may have been replaced, and is left unbound.
void GlBackend::Impl::GrowShared(uint32_t vertices, uint32_t indices) {
    SharedMeshes& sm = shared;
    if (!sm.vertexArray) {
        glGenVertexArrays(1, &sm.vertexArray);
        glGenBuffers(1, &sm.commands);
    }
    // Larger stores, with what the old ones hold copied over; the vertex array is pointed at them.
    auto grow = [](GLuint& buffer, uint32_t used, uint32_t& capacity, uint32_t need, GLsizeiptr unit) {
        if (buffer && need <= capacity) return;
        // Capacity at least doubles, so adding meshes one by one seldom copies. From nothing, a
        // need of 5000 starts at 4096 and doubles to 8192.
        uint32_t wanted = std::max<uint32_t>(capacity * 2, 4096);
        while (wanted < need)
            wanted *= 2;
        GLuint bigger = 0;
        glGenBuffers(1, &bigger);
        glBindBuffer(GL_COPY_WRITE_BUFFER, bigger);
        glBufferData(GL_COPY_WRITE_BUFFER, wanted * unit, nullptr, GL_STATIC_DRAW);
        if (buffer && used > 0) {
            glBindBuffer(GL_COPY_READ_BUFFER, buffer);
            // Copied to offset 0, so each mesh placed earlier keeps its base vertex and first
            // index.
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, used * unit);
        }
        if (buffer) glDeleteBuffers(1, &buffer);
        buffer = bigger;
        capacity = wanted;
    };
    grow(sm.vertices, sm.vertexCount, sm.vertexCapacity, vertices, kVertexBytes);
    grow(sm.indices, sm.indexCount, sm.indexCapacity, indices, sizeof(uint32_t));
    glBindVertexArray(sm.vertexArray);
    PointMeshAttributes(sm.vertices, sm.indices);
    glBindVertexArray(0);
}

// Appends the mesh behind what is already there and notes its position in the slot. With 100
// vertices and 300 indices in use, a mesh of 24 and 36 gets base vertex 100 and first index 300,
// and the counts become 124 and 336. A changed mesh is appended again; its old range stays behind
// as waste until TidyShared starts over.
bool GlBackend::Impl::PlaceShared(const Mesh& m) {
    SharedMeshes& sm = shared;
    Mesh::SharedSlot& slot = m.shared;
    // The slot holds only while context, generation and version all match; a new generation makes
    // all earlier placements stale at once. An empty mesh is remembered too, with an index count
    // of zero.
    if (slot.context == context && slot.generation == sm.generation && slot.version == m.Version())
        return slot.indexCount > 0;
    const uint32_t vertexCount = static_cast<uint32_t>(m.Vertices().size());
    const uint32_t indexCount = static_cast<uint32_t>(m.IndexCount());
    slot = Mesh::SharedSlot{context, sm.generation, m.Version(), sm.vertexCount, sm.indexCount, indexCount};
    if (indexCount == 0 || vertexCount == 0) {
        slot.indexCount = 0;
        return false;
    }
    GrowShared(sm.vertexCount + vertexCount, sm.indexCount + indexCount);
    FillVertexScratch(m);
    // Copy targets, so that no vertex array's own bindings are touched.
    glBindBuffer(GL_COPY_WRITE_BUFFER, sm.vertices);
    // The mesh's indices are stored unchanged, counted from its own first vertex; the base vertex
    // in the draw command shifts them to this position.
    glBufferSubData(GL_COPY_WRITE_BUFFER, sm.vertexCount * kVertexBytes, vertexCount * kVertexBytes,
                    scratch.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, sm.indices);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sm.indexCount * sizeof(uint32_t)),
                    static_cast<GLsizeiptr>(indexCount * sizeof(uint32_t)), m.Indices().data());
    sm.vertexCount += vertexCount;
    sm.indexCount += indexCount;
    return true;
}

// Compares the fill with a settled amount measured once after each start. With 10,000 settled
// vertices the limit is 85,536, so small scenes do not start over for a few changed meshes.
void GlBackend::Impl::TidyShared() {
    SharedMeshes& sm = shared;
    if (sm.isSettling) {
        // Settled once a frame has drawn from them.
        if (sm.vertexCount == 0) return;
        sm.settledVertexCount = sm.vertexCount;
        sm.isSettling = false;
        return;
    }
    // Meshes that changed or went away leave their old copies behind; past twice the settled fill
    // (and some room) the next frames copy in only what they draw.
    if (sm.vertexCount > 2 * sm.settledVertexCount + 65536) {
        // The new generation and the zeroed counts belong together: meshes must be placed again
        // before their old ranges are overwritten. The buffers keep their capacity.
        ++sm.generation;
        sm.vertexCount = 0;
        sm.indexCount = 0;
        sm.isSettling = true;
    }
}

// Resetting the struct clears the names and capacities along with the counts, so GrowShared
// creates new objects if it is called again.
void GlBackend::Impl::ReleaseShared() {
    SharedMeshes& sm = shared;
    GLuint buffers[] = {sm.vertices, sm.indices, sm.commands};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    if (sm.vertexArray) glDeleteVertexArrays(1, &sm.vertexArray);
    sm = SharedMeshes{};
}

// Leaves the buffer bound to GL_ARRAY_BUFFER. The buffer keeps its name when its store is
// replaced, so attribute pointers recorded earlier in a vertex array still refer to it.
void GlBackend::Impl::Upload(GLuint buffer, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A fresh store each time, so the driver never waits for the previous draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void GlBackend::Impl::ReleaseTarget(Target& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

// Does nothing when the size already matches, so it can be called each frame. Only the size is
// compared, so a target keeps the depth choice it was made with until its size changes. After
// creating a target it leaves that framebuffer bound.
void GlBackend::Impl::PrepareTarget(Target& t, int width, int height, bool hasDepth) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (t.framebuffer && t.width == width && t.height == height) return;
    ReleaseTarget(t);
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    auto allocate = [&](bool isFloat) {
        if (isFloat)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
    };
    allocate(hasFloatTargets);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (hasDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    // Support is found out by trying: the first incomplete float target turns the flag off, and
    // targets made later go straight to 8 bits. This texture gets new storage under the same name,
    // so it stays attached.
    if (hasFloatTargets && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Write("engine: float render targets are not supported here; bloom uses 8-bit targets");
        hasFloatTargets = false;
        glBindTexture(GL_TEXTURE_2D, t.color);
        allocate(false);
    }
}

// Creates the colour texture, depth buffer and framebuffer once per context. Creating them leaves
// the default framebuffer bound, so the caller binds the target itself.
bool GlBackend::Impl::PrepareRenderTexture(RenderTexture& rt) {
    RenderTexture::GpuSlot& g = rt.gpu;
    if (g.context == context && g.framebuffer) return true;
    g = RenderTexture::GpuSlot{};
    g.context = context;
    glGenTextures(1, &g.colorTexture);
    glBindTexture(GL_TEXTURE_2D, g.colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.Width(), rt.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &g.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, g.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER,
                          rt.DepthBits() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, rt.Width(),
                          rt.Height());
    glGenFramebuffers(1, &g.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, g.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.colorTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depthBuffer);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        // New storage has undefined contents, so the colour is cleared to opaque black.
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        Log::Write("engine: render texture of " + std::to_string(rt.Width()) + "x" +
                   std::to_string(rt.Height()) + " could not be made");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

// Rebuilds the map only when its size changes. `shadowSize` is also what SetLighting derives the
// shader's texel step from.
void GlBackend::Impl::PrepareShadowMap(int size) {
    if (shadowFramebuffer && shadowSize == size) return;
    if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
    if (shadowDepth) glDeleteTextures(1, &shadowDepth);
    shadowSize = size;
    glGenTextures(1, &shadowDepth);
    glBindTexture(GL_TEXTURE_2D, shadowDepth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison instead of the depth: a point no farther
    // than the stored depth counts as lit. Linear filtering can then blend neighbouring results
    // into a softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are switched off. Both settings
    // belong to the bound framebuffer and need to be made only once.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Write("engine: the shadow map could not be made; shadows are off");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Deletes the GL objects queued in GpuGarbage, each with the call its kind requires. The list is
// emptied afterwards so that no name is deleted twice; GL may have given it to a new object by
// then.
void GlBackend::Impl::DrainGarbage() {
    for (const GpuGarbage::Entry& e : GpuGarbage::Pending()) {
        GLuint id = e.id;
        switch (e.kind) {
        case GpuGarbage::Kind::Texture:
            glDeleteTextures(1, &id);
            break;
        case GpuGarbage::Kind::Buffer:
            glDeleteBuffers(1, &id);
            break;
        case GpuGarbage::Kind::VertexArray:
            glDeleteVertexArrays(1, &id);
            break;
        case GpuGarbage::Kind::Framebuffer:
            glDeleteFramebuffers(1, &id);
            break;
        case GpuGarbage::Kind::Renderbuffer:
            glDeleteRenderbuffers(1, &id);
            break;
        }
    }
    GpuGarbage::Pending().clear();
}

} // namespace engine
