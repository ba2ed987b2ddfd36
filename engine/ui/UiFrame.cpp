/*
 * Maps points between an element's own space and the screen, and builds the hit test and the
 * screen bounds on those two mappings.
 */
#include "engine/ui/UiFrame.h"

#include <algorithm>
#include <cmath>

namespace engine {

glm::vec2 UiFrame::ToScreen(glm::vec2 local) const {
    return glm::vec2(toScreen * glm::vec3(local, 1.f));
}

glm::vec2 UiFrame::ToLocal(glm::vec2 screen) const {
    // A zero scale folds the element flat; nothing maps back onto it.
    float det = glm::determinant(toScreen);
    // Infinity fails the upper-bound tests in Contains, so a folded element is not hit.
    if (std::fabs(det) < 1e-12f) return glm::vec2(INFINITY);
    return glm::vec2(glm::inverse(toScreen) * glm::vec3(screen, 1.f));
}

bool UiFrame::Contains(glm::vec2 screen) const {
    if (hasClip && (screen.x < clip.x || screen.y < clip.y || screen.x > clip.z || screen.y > clip.w))
        return false;
    glm::vec2 p = ToLocal(screen);
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

glm::vec4 UiFrame::ScreenBounds() const {
    // A turned rectangle can reach furthest at any corner: a 2 by 2 square turned by 45 degrees is
    // about 2.83 wide.
    glm::vec2 corners[4] = {ToScreen(min), ToScreen({max.x, min.y}), ToScreen(max), ToScreen({min.x, max.y})};
    glm::vec4 b{corners[0], corners[0]};
    for (const glm::vec2& c : corners) {
        b.x = std::min(b.x, c.x);
        b.y = std::min(b.y, c.y);
        b.z = std::max(b.z, c.x);
        b.w = std::max(b.w, c.y);
    }
    return b;
}

} // namespace engine
