#pragma once

// Shader sources of the GL backend. Each builds both as GLSL 330 core and as GLSL ES 300: inputs and
// outputs carry layout locations, samplers are bound by glUniform1i, and the version line and
// precision statements are put in front by the backend.

namespace engine::gl_shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;
extern const char* const kFullscreenVertex;
extern const char* const kBrightFragment;
extern const char* const kBlurFragment;
extern const char* const kCompositeFragment;

} // namespace engine::gl_shaders
