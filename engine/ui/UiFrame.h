#pragma once

#include <glm/glm.hpp>

namespace engine {

// Where one UI element ended up in the last layout. The element's own space has its origin at the
// element's pivot, x to the right and y up, in canvas reference units; `toScreen` takes it to screen
// pixels with the origin at the bottom left, through every parent's position, rotation and scale.
struct UiFrame {
    glm::mat3 toScreen{1.f};
    // The element's rectangle in its own space.
    glm::vec2 min{0.f};
    glm::vec2 max{0.f};
    // The product of the canvas-group alphas above and on the element.
    float alpha = 1.f;
    // False below a canvas group that switches interaction off.
    bool isInteractable = true;
    // A scrolling list above the element clips it to the list's view: screen pixels, bottom left,
    // (xmin, ymin, xmax, ymax).
    bool hasClip = false;
    glm::vec4 clip{0.f};

    glm::vec2 Size() const { return max - min; }
    glm::vec2 ToScreen(glm::vec2 local) const;
    glm::vec2 ToLocal(glm::vec2 screen) const;
    // Whether a screen point (bottom left) falls inside the rectangle and inside the clip.
    bool Contains(glm::vec2 screen) const;
    // Axis-aligned bounds on screen, bottom left: (xmin, ymin, xmax, ymax).
    glm::vec4 ScreenBounds() const;
};

} // namespace engine
