#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/input/Touch.h"

namespace game {

// A touch stick (movement or look).
class Pad : public engine::Component {
public:
    // not built yet: following a finger that begins on the pad, and drawing the base and the knob.

    // The stick's offset from where the touch began: screen right as world x, screen up as world z;
    // not normalised.
    glm::vec3 GetDirection() const {
        const glm::vec2 d = position - initialTouchPos;
        return {d.x, 0.f, d.y};
    }

    // ---- Read by the camera ----
    // A followed finger is down this frame.
    bool isActive = false;
    // The last touch examined this frame (the followed finger's when one was found).
    engine::Touch touch;
    // Where the followed touch began, in pixels from the bottom left.
    glm::vec2 initialTouchPos{0.f};
    // The followed finger's current position.
    glm::vec2 position{0.f};
};

} // namespace game
