/*
 * Compiles and links the backend's GL programs and hands them out from caches that are filled on
 * first use. MeshProgram, DepthProgram and Lazy check isTried on their cache entry and call Build
 * once, which compiles two stages through Stage, links them and records the uniform locations. A
 * failure is logged and leaves the entry's id unset, and later calls return that entry without
 * another attempt. Building issues GL calls, so the first request for a program needs a current
 * context.
 */
#include "engine/render/GlBackendImpl.h"

namespace engine {

// GLSL wants the version line ahead of all other code, so the defines go after it and the shader
// text after them. ES gives fragment shaders no default float precision and shadow samplers none
// at all, hence the extra statements there.
std::string GlBackend::Impl::Prefix(const std::string& defines) const {
    std::string p = isGles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                             "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                           : "#version 330 core\n";
    return p + defines;
}

GLuint GlBackend::Impl::Stage(GLenum type, const std::string& source, const char* what) {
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

void GlBackend::Impl::Build(Program& p, const char* vs, const char* fs, const std::string& defines,
                            const char* what) {
    // Set before compiling, so a broken shader is logged once and not rebuilt each time it is
    // asked for.
    p.isTried = true;
    DriverAllocations driver;
    GLuint v = Stage(GL_VERTEX_SHADER, Prefix(defines) + vs, what);
    GLuint f = Stage(GL_FRAGMENT_SHADER, Prefix(defines) + fs, what);
    // One stage may have compiled while the other failed, so the survivor is deleted here.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    // An attached shader is only marked for deletion: GL frees it when the program goes, so
    // nothing else has to keep v and f.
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
    // A name the program doesn't use gives -1, and GL ignores writes to location -1. That lets one
    // Program struct serve every shader here.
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
    // glUniform1i writes to the program in use, so it has to be bound first. Sampler units stay
    // with the program and need setting only once. Program 0 is bound at the end, so a caller must
    // bind the program it gets back.
    glUseProgram(id);
    // Fixed texture units: 0 the main or source image, 1 the shadow map or bloom, 2 the blur.
    for (const char* n : {"uTexture", "uSource", "uScene"})
        glUniform1i(at(n), 0);
    for (const char* n : {"uShadowMap", "uBloom"})
        glUniform1i(at(n), 1);
    glUniform1i(at("uBlurred"), 2);
    glUseProgram(0);
}

Program& GlBackend::Impl::MeshProgram(ShaderKind kind, bool shadows) {
    Program& p = mesh[static_cast<int>(kind)][shadows ? 1 : 0];
    if (!p.isTried) {
        // Indexed by the value of ShaderKind, so the order must follow the enum: Dissolve is 3 and
        // picks the fourth entry.
        static const char* const kDefines[] = {"#define UNLIT\n", "#define LIT\n", "#define ADDITIVE\n",
                                               "#define DISSOLVE\n"};
        std::string defines = kDefines[static_cast<int>(kind)];
        if (shadows) defines += "#define SHADOWS\n";
        Build(p, gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, defines, Material::KindName(kind));
    }
    return p;
}

Program& GlBackend::Impl::DepthProgram(bool dissolve) {
    Program& p = depth[dissolve ? 1 : 0];
    if (!p.isTried)
        Build(p, gl_shaders::kDepthVertex, gl_shaders::kDepthFragment,
              dissolve ? "#define DISSOLVE\n" : "", "shadow depth");
    return p;
}

Program& GlBackend::Impl::Lazy(Program& p, const char* vs, const char* fs, const char* what) {
    if (!p.isTried) Build(p, vs, fs, "", what);
    return p;
}

} // namespace engine
