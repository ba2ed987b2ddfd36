#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Texture;

// Screen-space quads drawn over the 3D view, in pixels with the origin at the top left. Canvases and
// the GUI pass queue their quads here during the frame; the backend draws them after the 3D scene in
// ascending `layer`, and in call order within a layer. The queue is emptied after every frame.
struct ScreenQuad {
    glm::vec4 rect{0.f};                  // x, y, width, height in pixels, top-left origin
    glm::vec4 uv{0.f, 0.f, 1.f, 1.f};     // u0, v0, u1, v1 (v0 = top row)
    glm::vec4 color{1.f};                 // multiplies the texture; alpha blended
    std::shared_ptr<Texture> texture;     // null draws a flat colour
    glm::vec4 clip{0.f, 0.f, -1.f, -1.f}; // scissor rectangle in pixels; negative size = none
    float rotationDegrees = 0.f;          // about the rect's pivot, counter-clockwise on screen
    glm::vec2 pivot{0.5f, 0.5f};          // in the rect, 0..1
    double layer = 0.0;
};

class ScreenDraw {
public:
    static void Queue(ScreenQuad quad);
    static const std::vector<ScreenQuad>& Queued();
    static void Clear();

    // Quads in a row that share a clip and a texture go in one draw, and flat-colour quads (no texture)
    // join any draw: they read no texture at all.
    struct DrawGroup {
        size_t end = 0;                  // one past the group's last quad
        const Texture* texture = nullptr; // null: flat colours only
    };
    // The group of quads, in draw order, that starts at `first`.
    static DrawGroup GroupFrom(std::span<const ScreenQuad* const> ordered, size_t first);
    // How many draws the quads take in this order.
    static int DrawCount(std::span<const ScreenQuad* const> ordered);
};

} // namespace engine
