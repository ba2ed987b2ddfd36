/*
 * Turns immediate draw calls into screen quads. One static state holds the tint, matrix and depth
 * that the setters change and DrawTexture reads; a draw copies what it needs into its own quad, so
 * a later change leaves queued quads alone. BeginPass resets that state for a new pass, and
 * BeginComponent switches depth handling from per draw to per component.
 */
#include "engine/ui/Gui.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
constexpr int kDefaultDepth = 1;

struct State {
    glm::vec4 color{1.f};
    glm::mat4 matrix{1.f};
    int depth = kDefaultDepth;
    // Whether the engine reports where components start; without that a set depth lasts one draw.
    bool hasComponentMarks = false;
    bool isDepthSet = false;
};

State& S() {
    static State state;
    return state;
}

bool IsIdentity(const glm::mat4& m) {
    return m == glm::mat4(1.f);
}
} // namespace

void Gui::DrawTexture(glm::vec4 rect, const std::shared_ptr<Texture>& texture, ScaleMode mode) {
    State& s = S();
    ScreenQuad q;
    q.texture = texture;
    q.color = s.color;
    q.layer = LayerOf(s.depth);
    // Without component marks a set depth serves one draw. It is used up here, before the early
    // return, so a draw that shows nothing spends it too.
    if (!s.hasComponentMarks && s.isDepthSet) {
        s.depth = kDefaultDepth;
        s.isDepthSet = false;
    }
    if (rect.z <= 0.f || rect.w <= 0.f || q.color.a <= 0.f) return;

    if (texture && mode != ScaleMode::StretchToFill && texture->Width() > 0 && texture->Height() > 0) {
        float textureAspect = static_cast<float>(texture->Width()) / static_cast<float>(texture->Height());
        float rectAspect = rect.z / rect.w;
        if (mode == ScaleMode::ScaleToFit) {
            if (textureAspect > rectAspect) {
                // A texture of aspect 2 in a 100 x 100 rectangle becomes 50 high and moves down by
                // 25.
                float h = rect.z / textureAspect;
                rect.y += (rect.w - h) * 0.5f;
                rect.w = h;
            } else {
                float w = rect.w * textureAspect;
                rect.x += (rect.z - w) * 0.5f;
                rect.z = w;
            }
        } else {
            // Crop through the texture coordinates so that the quad still covers the rectangle.
            if (textureAspect > rectAspect) {
                // With a texture of aspect 2 over a square, keep is 0.5 and u runs from 0.25 to
                // 0.75.
                float keep = rectAspect / textureAspect;
                q.uv.x = (1.f - keep) * 0.5f;
                q.uv.z = q.uv.x + keep;
            } else {
                float keep = textureAspect / rectAspect;
                q.uv.y = (1.f - keep) * 0.5f;
                q.uv.w = q.uv.y + keep;
            }
        }
    }

    if (IsIdentity(s.matrix)) {
        q.rect = rect;
    } else {
        const glm::mat4& m = s.matrix;
        glm::vec2 origin = glm::vec2(m * glm::vec4(rect.x, rect.y, 0.f, 1.f));
        // The edges are transformed with w = 0, so the matrix's translation moves the origin but
        // not their length or direction.
        glm::vec2 ax = glm::vec2(m * glm::vec4(rect.z, 0.f, 0.f, 0.f));
        glm::vec2 ay = glm::vec2(m * glm::vec4(0.f, rect.w, 0.f, 0.f));
        float w = glm::length(ax), h = glm::length(ay);
        if (w <= 0.f || h <= 0.f) return;
        q.rect = {origin.x, origin.y, w, h};
        // Turned about the rectangle's top-left corner; y points down here, so a turn from x towards
        // y is clockwise on screen.
        q.pivot = {0.f, 0.f};
        q.rotationDegrees = -glm::degrees(std::atan2(ax.y, ax.x));
        if (ax.x * ay.y - ax.y * ay.x < 0.f) std::swap(q.uv.y, q.uv.w);
    }
    ScreenDraw::Queue(std::move(q));
}

void Gui::SetColor(const glm::vec4& color) {
    S().color = color;
}
const glm::vec4& Gui::Color() {
    return S().color;
}

void Gui::SetDepth(int depth) {
    S().depth = depth;
    S().isDepthSet = true;
}
int Gui::Depth() {
    return S().depth;
}

void Gui::SetMatrix(const glm::mat4& matrix) {
    S().matrix = matrix;
}
const glm::mat4& Gui::Matrix() {
    return S().matrix;
}
void Gui::ResetMatrix() {
    S().matrix = glm::mat4(1.f);
}

// The mark stays set from the first call on, through later passes too. Colour and matrix carry
// over from the component before.
void Gui::BeginComponent() {
    State& s = S();
    s.hasComponentMarks = true;
    s.depth = kDefaultDepth;
    s.isDepthSet = false;
}

void Gui::BeginPass() {
    State& s = S();
    s.color = glm::vec4(1.f);
    s.matrix = glm::mat4(1.f);
    s.depth = kDefaultDepth;
    s.isDepthSet = false;
}

// Subtracting puts lower depths on higher layers: depth 1 gives 99,999,999 and depth 0 gives
// 100,000,000. Doubles keep such neighbours apart; floats of that size are 8 apart.
double Gui::LayerOf(int depth) {
    // Depths are ints; keep them well inside the span above the GUI-layer textures.
    double d = std::clamp(static_cast<double>(depth), -1.0e7, 1.0e7);
    return kLayerBase - d;
}

} // namespace engine
