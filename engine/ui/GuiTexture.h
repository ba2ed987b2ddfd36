#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Texture;

// A texture in a fixed pixel rectangle of the screen, above every canvas and below the GUI pass: the
// touch pads' areas. GUI layers hit-test them by their objects' names.
class GuiTexture : public Component {
public:
    std::shared_ptr<Texture> texture;
    glm::vec4 color{1.f};
    // Pixels, origin at the bottom left: x, y, width, height.
    glm::vec4 pixelRect{0.f};
    // Higher draws on top and is hit first; equal orders go by creation, later on top.
    int order = 0;
    // The texture is only a touch area when off.
    bool isDrawn = true;

    const glm::vec4& PixelRect() const { return pixelRect; }
    void SetPixelRect(const glm::vec4& r) { pixelRect = r; }
    bool Contains(glm::vec2 screenPoint) const;

    void OnCreate() override;
    void OnDestroy() override;

    // Active, enabled ones, bottom first.
    static std::vector<GuiTexture*> Stack();
    static void DrawAll(double layer);
};

} // namespace engine
