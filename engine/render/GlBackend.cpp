#include "engine/render/GlBackend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/DriverAllocations.h"
#include "engine/render/GlShaders.h"
#include "engine/render/GpuGarbage.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace engine {

namespace {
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
} // namespace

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

    explicit Impl(Window& w) : window(w) {}

    // ---------------------------------------------------------------- shaders

    std::string Prefix(const std::string& defines) const {
        std::string p = isGles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                 "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                               : "#version 330 core\n";
        return p + defines;
    }

    GLuint Stage(GLenum type, const std::string& source, const char* what) {
        GLuint s = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Write(std::string("engine: shader \"") + what + "\" failed to compile: " + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    void Build(Program& p, const char* vs, const char* fs, const std::string& defines, const char* what) {
        p.isTried = true;
        DriverAllocations driver;
        GLuint v = Stage(GL_VERTEX_SHADER, Prefix(defines) + vs, what);
        GLuint f = Stage(GL_FRAGMENT_SHADER, Prefix(defines) + fs, what);
        if (!v || !f) {
            if (v) glDeleteShader(v);
            if (f) glDeleteShader(f);
            return;
        }
        GLuint id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            Log::Write(std::string("engine: shader \"") + what + "\" failed to link: " + log);
            glDeleteProgram(id);
            return;
        }
        p.id = id;
        auto at = [&](const char* n) { return glGetUniformLocation(id, n); };
        p.viewProjection = at("uViewProjection");
        p.lightViewProjection = at("uLightViewProjection");
        p.normalOffset = at("uNormalOffset");
        p.ambient = at("uAmbient");
        p.sunDirection = at("uSunDirection");
        p.sunColor = at("uSunColor");
        p.pointCount = at("uPointCount");
        p.pointPositionRange = at("uPointPositionRange");
        p.pointColor = at("uPointColor");
        p.shadowTexel = at("uShadowTexel");
        p.cameraRight = at("uCameraRight");
        p.cameraUp = at("uCameraUp");
        p.useTexture = at("uUseTexture");
        p.screenSize = at("uScreenSize");
        p.threshold = at("uThreshold");
        p.direction = at("uDirection");
        p.useBloom = at("uUseBloom");
        p.useBlur = at("uUseBlur");
        p.bloomIntensity = at("uBloomIntensity");
        glUseProgram(id);
        // Fixed texture units: 0 the main or source image, 1 the shadow map or bloom, 2 the blur.
        for (const char* n : {"uTexture", "uSource", "uScene"})
            glUniform1i(at(n), 0);
        for (const char* n : {"uShadowMap", "uBloom"})
            glUniform1i(at(n), 1);
        glUniform1i(at("uBlurred"), 2);
        glUseProgram(0);
    }

    Program& MeshProgram(ShaderKind kind, bool shadows) {
        Program& p = mesh[static_cast<int>(kind)][shadows ? 1 : 0];
        if (!p.isTried) {
            static const char* const kDefines[] = {"#define UNLIT\n", "#define LIT\n", "#define ADDITIVE\n",
                                                   "#define DISSOLVE\n"};
            std::string defines = kDefines[static_cast<int>(kind)];
            if (shadows) defines += "#define SHADOWS\n";
            Build(p, gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, defines, Material::KindName(kind));
        }
        return p;
    }

    Program& DepthProgram(bool dissolve) {
        Program& p = depth[dissolve ? 1 : 0];
        if (!p.isTried)
            Build(p, gl_shaders::kDepthVertex, gl_shaders::kDepthFragment,
                  dissolve ? "#define DISSOLVE\n" : "", "shadow depth");
        return p;
    }

    Program& Lazy(Program& p, const char* vs, const char* fs, const char* what) {
        if (!p.isTried) Build(p, vs, fs, "", what);
        return p;
    }

    // ---------------------------------------------------------------- resources

    GLuint TextureOf(const Texture* source) {
        const Texture* chosen =
            source && source->Width() > 0 && source->Height() > 0 ? source : Texture::White().get();
        // The GPU slot is the backend's to fill; the image itself is not touched.
        Texture& t = const_cast<Texture&>(*chosen);
        if (t.gpuContext != context || t.gpuId == 0) {
            glGenTextures(1, &t.gpuId);
            t.gpuContext = context;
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

    void SetInstancePointers(size_t firstInstance) {
        const size_t base = firstInstance * sizeof(InstanceData);
        auto ptr = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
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

    // Uploads the mesh when it is new to this context or has changed; false when it has nothing to draw.
    bool PrepareMesh(const Mesh& m) {
        Mesh::GpuSlot& g = m.gpu;
        if (g.context != context || g.vertexArray == 0) {
            g = Mesh::GpuSlot{};
            g.context = context;
            glGenVertexArrays(1, &g.vertexArray);
            glGenBuffers(1, &g.vertexBuffer);
            glGenBuffers(1, &g.indexBuffer);
            glBindVertexArray(g.vertexArray);
            glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            for (GLuint a = 4; a <= 12; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
            SetInstancePointers(0);
        } else {
            glBindVertexArray(g.vertexArray);
        }
        if (g.version != m.Version()) {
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
            glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)),
                         scratch.data(), GL_STATIC_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m.Indices().size() * sizeof(uint32_t)), m.Indices().data(),
                         GL_STATIC_DRAW);
            g.indexCount = static_cast<uint32_t>(m.IndexCount());
            g.version = m.Version();
        }
        return g.indexCount > 0;
    }

    void Upload(GLuint buffer, const void* data, size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // A fresh store each time, so the driver never waits for the previous draw to finish reading.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
        if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    void ReleaseTarget(Target& t) {
        if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = Target{};
    }

    void PrepareTarget(Target& t, int width, int height, bool hasDepth) {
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
        if (hasFloatTargets && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Write("engine: float render targets are not supported here; bloom uses 8-bit targets");
            hasFloatTargets = false;
            glBindTexture(GL_TEXTURE_2D, t.color);
            allocate(false);
        }
    }

    bool PrepareRenderTexture(RenderTexture& rt) {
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
            glClearColor(0.f, 0.f, 0.f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            Log::Write("engine: render texture of " + std::to_string(rt.Width()) + "x" +
                       std::to_string(rt.Height()) + " could not be made");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

    void PrepareShadowMap(int size) {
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
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Write("engine: the shadow map could not be made; shadows are off");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void DrainGarbage() {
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

    // ---------------------------------------------------------------- state

    static void SetBlend(Blend b) {
        switch (b) {
        case Blend::None:
            glDisable(GL_BLEND);
            break;
        case Blend::Alpha:
            glEnable(GL_BLEND);
            // Destination alpha stays 1 over an opaque picture, so screenshots come out opaque.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Additive:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
        }
    }

    static void Use3dState() {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        // Front faces run clockwise on screen, as the meshes are built.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        SetBlend(Blend::None);
    }

    void SetLighting(Program& p, const ViewPass& view, const Lighting& l, bool shadows) {
        if (p.passStamp == passStamp) return;
        p.passStamp = passStamp;
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
        glUniform3fv(p.ambient, 1, &l.ambient[0]);
        glm::vec3 sunColor = l.hasSun ? l.sunColor : glm::vec3(0.f);
        glUniform3fv(p.sunDirection, 1, &l.sunDirection[0]);
        glUniform3fv(p.sunColor, 1, &sunColor[0]);
        glUniform1i(p.pointCount, l.pointCount);
        if (l.pointCount > 0) {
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
            glUniform1f(p.normalOffset, shadowWorldTexel * 1.5f);
            float texel = 1.f / static_cast<float>(std::max(shadowSize, 1));
            glUniform2f(p.shadowTexel, texel, texel);
        }
    }

    // ---------------------------------------------------------------- drawing

    void DrawMeshes(const ViewPass& view, const Lighting& lighting, bool useShadows) {
        if (view.instances.empty()) return;
        Upload(instanceBuffer, view.instances.data(), view.instances.size() * sizeof(InstanceData));
        if (useShadows) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadowDepth);
            glActiveTexture(GL_TEXTURE0);
        }
        Blend current = Blend::None;
        GLuint currentProgram = 0;
        for (const DrawBatch& b : view.batches) {
            if (!b.mesh || b.count == 0) continue;
            Blend want = b.kind == ShaderKind::Additive ? Blend::Additive
                         : b.isTransparent              ? Blend::Alpha
                                                        : Blend::None;
            if (want != current) {
                SetBlend(want);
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
            if (!PrepareMesh(*b.mesh)) continue;
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            SetInstancePointers(b.first);
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->gpu.indexCount),
                                    GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        SetBlend(Blend::None);
    }

    void DrawLines(const ViewPass& view) {
        if (view.lineVertices.empty()) return;
        Program& p = Lazy(line, gl_shaders::kLineVertex, gl_shaders::kLineFragment, "line");
        if (!p.id) return;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
        glBindVertexArray(lineVao);
        Upload(lineBuffer, view.lineVertices.data(), view.lineVertices.size() * sizeof(LineVertex));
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

    void DrawParticles(const ViewPass& view) {
        if (view.particles.empty()) return;
        Program& p = Lazy(particle, gl_shaders::kParticleVertex, gl_shaders::kParticleFragment, "particle");
        if (!p.id) return;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
        // The view matrix's rows are the camera's axes.
        glm::vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
        glm::vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
        glUniform3fv(p.cameraRight, 1, &right[0]);
        glUniform3fv(p.cameraUp, 1, &up[0]);
        glBindVertexArray(particleVao);
        Upload(particleBuffer, view.particles.data(), view.particles.size() * sizeof(ParticleInstance));
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        for (const ParticleBatch& b : view.particleBatches) {
            SetBlend(b.kind == ShaderKind::Additive ? Blend::Additive : Blend::Premultiplied);
            glUniform1i(p.useTexture, b.texture ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, TextureOf(b.texture));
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

    void FullscreenPass(Target* into, int x, int y, int w, int h) {
        glBindFramebuffer(GL_FRAMEBUFFER, into ? into->framebuffer : 0);
        glViewport(x, y, w, h);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    void BlurInto(Program& p, GLuint source, Target& into, glm::vec2 direction) {
        glBindTexture(GL_TEXTURE_2D, source);
        glUniform2f(p.direction, direction.x, direction.y);
        FullscreenPass(&into, 0, 0, into.width, into.height);
    }

    void PostProcess(const ViewPass& view, GLuint destination) {
        const int w = view.pixelRect.z, h = view.pixelRect.w;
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
                    BlurInto(bl, halfA.color, halfB, {1.f / static_cast<float>(hw), 0.f});
                    BlurInto(bl, halfB.color, halfA, {0.f, 1.f / static_cast<float>(hh)});
                }
            }
        }
        if (view.hasBlur && bl.id) {
            PrepareTarget(halfC, hw, hh, false);
            PrepareTarget(halfD, hw, hh, false);
            glUseProgram(bl.id);
            const int rounds = std::clamp(static_cast<int>(std::lround(view.blurStrength * 3.f)), 1, 8);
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
};

GlBackend::GlBackend(Window& window) : impl(std::make_unique<Impl>(window)) {
    Impl& g = *impl;
    DriverAllocations driver;
    g.isGles = window.IsGles();
    g.context = GpuGarbage::NextContextSerial();
    GpuGarbage::SetLiveContext(g.context);

    glGenBuffers(1, &g.instanceBuffer);
    glGenVertexArrays(1, &g.emptyVao);

    glGenVertexArrays(1, &g.particleVao);
    glGenBuffers(1, &g.particleCorners);
    glGenBuffers(1, &g.particleIndices);
    glGenBuffers(1, &g.particleBuffer);
    glBindVertexArray(g.particleVao);
    const float corners[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
    const uint16_t cornerIndices[] = {0, 1, 2, 0, 2, 3};
    glBindBuffer(GL_ARRAY_BUFFER, g.particleCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.particleIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof cornerIndices, cornerIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, g.particleBuffer);
    for (GLuint a = 1; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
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
    for (GLuint a = 0; a <= 2; ++a)
        glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(8));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(16));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The two programs every frame needs; if these build, the rest are the same language.
    g.MeshProgram(ShaderKind::Lit, false);
    g.Lazy(g.quad, gl_shaders::kQuadVertex, gl_shaders::kQuadFragment, "screen quad");
    g.isReady =
        g.mesh[static_cast<int>(ShaderKind::Lit)][0].id != 0 && g.quad.id != 0 && glGetError() == GL_NO_ERROR;
    Impl::Use3dState();
}

GlBackend::~GlBackend() {
    Impl& g = *impl;
    // Only delete while this backend's context is still the live one.
    if (GpuGarbage::LiveContext() == g.context) {
        g.DrainGarbage();
        for (auto& row : g.mesh)
            for (Program& p : row)
                if (p.id) glDeleteProgram(p.id);
        for (Program* p :
             {&g.depth[0], &g.depth[1], &g.particle, &g.line, &g.quad, &g.bright, &g.blur, &g.composite})
            if (p->id) glDeleteProgram(p->id);
        GLuint buffers[] = {g.instanceBuffer, g.particleCorners, g.particleIndices,
                            g.particleBuffer, g.lineBuffer,      g.quadBuffer};
        glDeleteBuffers(6, buffers);
        GLuint arrays[] = {g.particleVao, g.lineVao, g.quadVao, g.emptyVao};
        glDeleteVertexArrays(4, arrays);
        if (g.shadowFramebuffer) glDeleteFramebuffers(1, &g.shadowFramebuffer);
        if (g.shadowDepth) glDeleteTextures(1, &g.shadowDepth);
        for (Target* t : {&g.scene, &g.halfA, &g.halfB, &g.halfC, &g.halfD})
            g.ReleaseTarget(*t);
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
    g.isShadowValid = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, screenWidth, screenHeight);
    glDepthMask(GL_TRUE);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlBackend::DrawShadows(const ShadowPass& shadows) {
    Impl& g = *impl;
    DriverAllocations driver;
    if (!shadows.isEnabled) return;
    g.PrepareShadowMap(shadows.resolution);
    g.lightViewProjection = shadows.lightViewProjection;
    // The light's projection is orthographic: its first row's length is 1 / half-width.
    glm::vec3 row0(shadows.lightViewProjection[0][0], shadows.lightViewProjection[1][0],
                   shadows.lightViewProjection[2][0]);
    g.shadowWorldTexel = 2.f / (static_cast<float>(shadows.resolution) * std::max(glm::length(row0), 1e-6f));
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFramebuffer);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDisable(GL_SCISSOR_TEST);
    Impl::Use3dState();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    if (!shadows.instances.empty()) {
        g.Upload(g.instanceBuffer, shadows.instances.data(), shadows.instances.size() * sizeof(InstanceData));
        GLuint current = 0;
        for (const DrawBatch& b : shadows.batches) {
            if (!b.mesh || b.count == 0) continue;
            Program& p = g.DepthProgram(b.kind == ShaderKind::Dissolve);
            if (!p.id) continue;
            if (p.id != current) {
                glUseProgram(p.id);
                glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, &shadows.lightViewProjection[0][0]);
                current = p.id;
            }
            if (!g.PrepareMesh(*b.mesh)) continue;
            glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
            g.SetInstancePointers(b.first);
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->gpu.indexCount),
                                    GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        }
        glBindVertexArray(0);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.isShadowValid = true;
}

void GlBackend::DrawView(const ViewPass& view, const Lighting& lighting, const ShadowPass& shadows) {
    Impl& g = *impl;
    DriverAllocations driver;
    ++g.passStamp;
    GLuint destination = 0;
    if (view.target) {
        if (!g.PrepareRenderTexture(*view.target)) return;
        destination = view.target->gpu.framebuffer;
        view.target->hasContent = true;
    }
    const glm::ivec4 r = view.pixelRect;
    // Effects need the colour behind them, so a depth-only overlay camera draws without them.
    const bool post = (view.hasBloom || view.hasBlur) && view.clearsColor;
    Impl::Use3dState();
    if (post) {
        g.PrepareTarget(g.scene, r.z, r.w, true);
        glBindFramebuffer(GL_FRAMEBUFFER, g.scene.framebuffer);
        glViewport(0, 0, r.z, r.w);
        glDisable(GL_SCISSOR_TEST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, destination);
        glViewport(r.x, r.y, r.z, r.w);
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
        const glm::vec4 r = q->rect;
        const glm::vec2 pivot(r.x + r.z * q->pivot.x, r.y + r.w * q->pivot.y);
        const float a = glm::radians(q->rotationDegrees);
        // Counter-clockwise on screen is clockwise in these y-down pixel coordinates.
        const float c = std::cos(a), s = std::sin(a);
        auto corner = [&](float x, float y) {
            glm::vec2 d = glm::vec2(x, y) - pivot;
            return pivot + glm::vec2(d.x * c + d.y * s, -d.x * s + d.y * c);
        };
        const glm::vec2 p00 = corner(r.x, r.y), p10 = corner(r.x + r.z, r.y);
        const glm::vec2 p11 = corner(r.x + r.z, r.y + r.w), p01 = corner(r.x, r.y + r.w);
        const glm::vec4 uv = q->uv;
        const glm::vec4 col = q->color;
        auto push = [&](glm::vec2 pos, float u, float t) {
            v.insert(v.end(), {pos.x, pos.y, u, t, col.r, col.g, col.b, col.a});
        };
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
    size_t i = 0;
    while (i < quads.size()) {
        // Neighbours with the same texture and clip go in one draw.
        size_t j = i + 1;
        while (j < quads.size() && quads[j]->texture == quads[i]->texture && quads[j]->clip == quads[i]->clip)
            ++j;
        const glm::vec4 clip = quads[i]->clip;
        if (clip.z >= 0.f && clip.w >= 0.f) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(clip.x),
                      static_cast<GLint>(static_cast<float>(screenHeight) - clip.y - clip.w),
                      static_cast<GLsizei>(clip.z), static_cast<GLsizei>(clip.w));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, g.TextureOf(quads[i]->texture.get()));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), static_cast<GLsizei>((j - i) * 6));
        i = j;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    Impl::Use3dState();
}

void GlBackend::EndFrame() {
    Impl& g = *impl;
    GLenum error = glGetError();
    if (error != GL_NO_ERROR && !g.hasLoggedGlError) {
        g.hasLoggedGlError = true;
        Log::Write("engine: GL error " + std::to_string(error) + " during the frame");
    }
    g.window.Present();
}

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
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                    out.data() + static_cast<size_t>(y) * stride);
    texture->MarkDirty();
    return texture;
}

} // namespace engine
