/*
 * Holds the GLSL text for meshes, shadow depth, particles, lines, screen quads and the bloom and
 * blur passes. Vertex outputs and fragment inputs pair up by name, so renaming one means renaming
 * it in both stages. The full-screen vertex stage needs no attributes: vertices 0, 1 and 2 land at
 * (-1,-1), (3,-1) and (-1,3), which covers the target with vUv from 0 to 1. The blur works along
 * uDirection only, and its weights add up to 1, so a flat area keeps its brightness.
 */
#include "engine/render/GlShaders.h"

namespace engine::gl_shaders {

// Attribute locations: 0 position, 1 normal, 2 uv; per instance 4-7 model matrix, 8-10 normal
// matrix, 11 colour, 12 parameters (x = slice amount).
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iParams;

uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;

out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec3 vLocal;
out float vSlice;
out vec4 vShadow;

void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 n = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    float len = length(n);
    vNormal = len > 1e-12 ? n / len : vec3(0.0, 1.0, 0.0);
    vUv = aUv;
    vColor = iColor;
    vWorld = world.xyz;
    vLocal = aPosition;
    vSlice = iParams.x;
#ifdef SHADOWS
    vShadow = uLightViewProjection * vec4(world.xyz + vNormal * uNormalOffset, 1.0);
#else
    vShadow = vec4(0.0);
#endif
    gl_Position = uViewProjection * world;
}
)";

// Shades one mesh pixel; the defines choose the path. Points outside the shadow map count as lit.
// The light arrays hold four entries, so uPointCount must not exceed 4, and each range (w) must be
// above 0 because it divides. Falloff is squared: at distance 5 with range 10, fall is 0.5 and the
// light 0.25. Ambient runs from 1.0 of uAmbient facing up to 0.6 facing down. Hash stays below 1,
// so a slice of 0 discards nothing and 1 discards everything. At slice 0.5, noise 0.53 survives
// but glows, being under 0.56.
const char* const kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in vec3 vLocal;
in float vSlice;
in vec4 vShadow;

uniform sampler2D uTexture;
uniform vec3 uAmbient;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec4 uPointPositionRange[4];
uniform vec4 uPointColor[4];
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
#endif

layout(location = 0) out vec4 oColor;

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

#ifdef SHADOWS
float Shadow() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // Four taps of the hardware's 2x2 comparison give a soft 3x3 edge.
    float s = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z));
    return s * 0.25;
}
#endif

void main() {
    vec4 albedo = vColor * texture(uTexture, vUv);
#ifdef DISSOLVE
    // Blocky noise over the model's own space, so the dissolve stays put as the unit moves.
    float noise = Hash(floor(vLocal * 10.0));
    if (noise < vSlice) discard;
#endif
#if defined(LIT) || defined(DISSOLVE)
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    // A touch of sky from above keeps shapes readable when only the ambient colour lights them.
    vec3 light = uAmbient * (0.8 + 0.2 * n.y);
    float direct = max(dot(n, -uSunDirection), 0.0);
#ifdef SHADOWS
    direct *= Shadow();
#endif
    light += uSunColor * direct;
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPositionRange[i].xyz - vWorld;
        float dist = length(d);
        float fall = clamp(1.0 - dist / uPointPositionRange[i].w, 0.0, 1.0);
        light += uPointColor[i].rgb * fall * fall * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
    oColor = vec4(albedo.rgb * light, albedo.a);
#elif defined(ADDITIVE)
    oColor = vec4(albedo.rgb * albedo.a, 1.0);
#else
    oColor = albedo;
#endif
#ifdef DISSOLVE
    if (vSlice > 0.0 && noise < vSlice + 0.06) oColor.rgb += vec3(1.6, 0.7, 0.15);
#endif
}
)";

// Places an instance as the light sees it. The attribute locations match those in kMeshVertex, so
// the same vertex and instance data can feed both. vLocal carries the untransformed position
// because the dissolve noise is computed in model space. The normal offset isn't applied here:
// kMeshVertex shifts the point it looks up instead.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 12) in vec4 iParams;

uniform mat4 uLightViewProjection;

out vec3 vLocal;
out float vSlice;

void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vLocal = aPosition;
    vSlice = iParams.x;
    gl_Position = uLightViewProjection * (model * vec4(aPosition, 1.0));
}
)";

// Has no colour output, as depth is written without one. With DISSOLVE, Hash and the cell scale of
// 10 must stay the same as in kMeshFragment, or the holes in the shadow would no longer match the
// holes in the surface. Without it the body is empty and every pixel keeps its depth.
const char* const kDepthFragment = R"(
in vec3 vLocal;
in float vSlice;

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
#ifdef DISSOLVE
    if (Hash(floor(vLocal * 10.0)) < vSlice) discard;
#endif
}
)";

// Builds a quad that faces the camera by stepping from the centre along the camera's right and up
// axes, scaled by the size in w. The texture coordinates expect corners at plus and minus 0.5:
// corner (-0.5, 0.5) gives (0, 0) and (0.5, -0.5) gives (1, 1), so v runs downwards.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;

uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;

out vec2 vUv;
out vec4 vColor;

void main() {
    vec3 p = iPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iPositionSize.w;
    vUv = vec2(aCorner.x + 0.5, 0.5 - aCorner.y);
    vColor = iColor;
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

// Premultiplied output: blended with (one, one) when additive, (one, one minus alpha) otherwise.
const char* const kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform int uUseTexture;

layout(location = 0) out vec4 oColor;

void main() {
    vec4 c = vColor;
    if (uUseTexture == 1) {
        c *= texture(uTexture, vUv);
    } else {
        float r = length(vUv - 0.5) * 2.0;
        c.a *= 1.0 - smoothstep(0.35, 1.0, r);
    }
    oColor = vec4(c.rgb * c.a, c.a);
}
)";

// There is no model matrix, so positions must already be in world space. The fourth component of
// aPosition is ignored and replaced by 1.
const char* const kLineVertex = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColor;

uniform mat4 uViewProjection;

out vec4 vColor;

void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition.xyz, 1.0);
}
)";

// Premultiplied like the particle output: colour (1, 0.5, 0) with alpha 0.5 becomes (0.5, 0.25, 0,
// 0.5). The same blend factors therefore suit it, for both additive and alpha-blended bands.
const char* const kLineFragment = R"(
in vec4 vColor;

layout(location = 0) out vec4 oColor;

void main() {
    oColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

// Pixels with the origin at the top left.
const char* const kQuadVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aFlat;

uniform vec2 uScreenSize;

out vec2 vUv;
out vec4 vColor;
flat out int vFlat;

void main() {
    vUv = aUv;
    vColor = aColor;
    vFlat = int(aFlat);
    gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

// vFlat is chosen per vertex, so solid and textured quads can share a draw call. It isn't
// interpolated, so the vertices of a triangle should agree on it. Unlike the particle and line
// shaders, this one doesn't multiply colour by alpha, so the blend factors for those don't carry
// over.
const char* const kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in int vFlat;

uniform sampler2D uTexture;

layout(location = 0) out vec4 oColor;

void main() {
    // A flat colour reads no texture: white would give the same colour.
    oColor = vFlat != 0 ? vColor : texture(uTexture, vUv) * vColor;
}
)";

// One triangle over the whole target, made from the vertex index alone.
const char* const kFullscreenVertex = R"(
out vec2 vUv;

void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Keeps only what rises above the threshold and scales all channels alike, so the hue stays. With
// threshold 0.5, colour (1, 0.5, 0) has peak 1 and keep 0.5, giving (0.5, 0.25, 0). Anything at or
// below the threshold turns black, and the 1e-4 floor avoids dividing by zero on black pixels.
const char* const kBrightFragment = R"(
in vec2 vUv;

uniform sampler2D uSource;
uniform float uThreshold;

layout(location = 0) out vec4 oColor;

void main() {
    vec3 c = texture(uSource, vUv).rgb;
    float peak = max(c.r, max(c.g, c.b));
    float keep = max(peak - uThreshold, 0.0) / max(peak, 1e-4);
    oColor = vec4(c * keep, 1.0);
}
)";

// Nine taps folded into five bilinear fetches.
const char* const kBlurFragment = R"(
in vec2 vUv;

uniform sampler2D uSource;
uniform vec2 uDirection;

layout(location = 0) out vec4 oColor;

void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270270;
    vec2 o1 = uDirection * 1.3846153846;
    vec2 o2 = uDirection * 3.2307692308;
    c += texture(uSource, vUv + o1).rgb * 0.3162162162;
    c += texture(uSource, vUv - o1).rgb * 0.3162162162;
    c += texture(uSource, vUv + o2).rgb * 0.0702702703;
    c += texture(uSource, vUv - o2).rgb * 0.0702702703;
    oColor = vec4(c, 1.0);
}
)";

// The blurred image replaces the scene rather than mixing with it, and bloom is added afterwards,
// so the two switches work independently. Each switch counts as on only at exactly 1. The sampler
// names matter: Build ties uScene, uBloom and uBlurred to units 0, 1 and 2 by name. Alpha is
// always written as 1.
const char* const kCompositeFragment = R"(
in vec2 vUv;

uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform sampler2D uBlurred;
uniform int uUseBloom;
uniform int uUseBlur;
uniform float uBloomIntensity;

layout(location = 0) out vec4 oColor;

void main() {
    vec3 c = uUseBlur == 1 ? texture(uBlurred, vUv).rgb : texture(uScene, vUv).rgb;
    if (uUseBloom == 1) c += texture(uBloom, vUv).rgb * uBloomIntensity;
    oColor = vec4(c, 1.0);
}
)";

} // namespace engine::gl_shaders
