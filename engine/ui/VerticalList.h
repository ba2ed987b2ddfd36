#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// Stacks its active children from the top down, each as wide as the list (less the padding) and as
// tall as its own size, or as tall as its content reaches when that is more. When the rows are
// longer than the list they scroll: by dragging inside the list or with the mouse wheel, and the
// rows are clipped to the list's rectangle.
class VerticalList : public Component {
public:
    float spacing = 0.f;
    // Reference units: left, right, top, bottom.
    glm::vec4 padding{0.f};
    // Reference units per mouse-wheel step.
    float wheelStep = 60.f;

    // How far the rows are scrolled up, 0 at the top; clamped to the content at every layout.
    float Scroll() const { return scroll; }
    void SetScroll(float s);
    void ScrollBy(float delta) { SetScroll(scroll + delta); }
    float MaxScroll() const;
    bool CanScroll() const { return MaxScroll() > 0.f; }
    // From the last layout, in reference units.
    float ContentHeight() const { return contentHeight; }
    float ViewHeight() const { return viewHeight; }

    // The layout reports how tall the rows and the view are; the scroll is clamped to them.
    void SetExtent(float content, float view);

private:
    float scroll = 0.f;
    float contentHeight = 0.f;
    float viewHeight = 0.f;
};

} // namespace engine
