#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// The layout of one UI element inside its parent's rectangle, in canvas reference units with y up:
// the anchors pick a point or a box in the parent (0,0 its bottom left, 1,1 its top right), the size
// adds to the anchor box, the pivot is the element's own origin (0..1 of its rectangle) and the
// anchored position moves the pivot from the anchor point (the anchor box's point under the pivot).
//
// The object's node adds its local position (x, y), its rotation about the forward axis
// (counter-clockwise on screen) and its scale (x, y) on top, about the pivot and relative to the
// parent, so game code moves and turns elements through their nodes. An element without this
// component fills its parent's rectangle.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.f};
    // Added to the anchor box; with point anchors it is the element's size.
    glm::vec2 sizeDelta{100.f, 100.f};

    // Written by screen animations; kept apart from the authored layout and from the node, which
    // game code owns.
    glm::vec2 animOffset{0.f};
    glm::vec2 animScale{1.f};
    float animRotation = 0.f;

    // Screen rectangle from the last layout, axis-aligned bounds in pixels with the origin at the
    // top left (x, y, width, height); zero when the element is not under an active canvas.
    glm::vec4 ScreenRect() const;
    // The rectangle in reference units, from the last layout.
    glm::vec2 LaidOutSize() const;
};

} // namespace engine
