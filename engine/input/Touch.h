#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One finger as seen in this frame. Positions are pixels with the origin at the bottom left.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.f};
    // Movement since the previous frame; zero in the frame the finger comes down.
    glm::vec2 deltaPosition{0.f};
};

} // namespace engine
