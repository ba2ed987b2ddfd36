#pragma once

#include <memory>

#include <glm/glm.hpp>

namespace engine {

class Texture;

// Immediate drawing for components' GUI-pass hooks (OnGui). Rectangles are in screen pixels with the
// origin at the top left. Everything drawn here lies above every canvas and every GUI-layer texture.
//
// Depth: a lower depth draws on top; draws at equal depths keep their call order. A component that
// never sets a depth draws at depth 1. The colour (a tint, alpha included) and the matrix stay as set
// until the caller resets them; every pass starts from white, the identity and depth 1.
class Gui {
public:
    enum class ScaleMode {
        // Fills the rectangle, stretching the texture.
        StretchToFill,
        // Keeps the texture's aspect and fits it inside the rectangle, centred.
        ScaleToFit,
        // Keeps the aspect and covers the rectangle, cutting off what is outside.
        ScaleAndCrop,
    };

    static void DrawTexture(glm::vec4 rect, const std::shared_ptr<Texture>& texture,
                            ScaleMode mode = ScaleMode::StretchToFill);

    static void SetColor(const glm::vec4& color);
    static const glm::vec4& Color();

    static void SetDepth(int depth);
    static int Depth();

    // Applied to the rectangles' corners (x, y in GUI pixels): translation, scale and a turn about z.
    static void SetMatrix(const glm::mat4& matrix);
    static const glm::mat4& Matrix();
    static void ResetMatrix();

    // The engine marks where one component's GUI hook starts, which brings the depth back to 1 for it.
    // Until it does, a depth set by a component holds for that component's next draw only.
    static void BeginComponent();
    // The start of the GUI pass: white, the identity and depth 1.
    static void BeginPass();

    // The screen-quad layer for a depth: above every canvas and GUI-layer texture.
    static double LayerOf(int depth);
    static constexpr double kLayerBase = 1.0e8;
};

} // namespace engine
