#pragma once

#include <cstdint>

namespace game {

// The look of an on-screen marker.
enum class TIOnscreenType : int32_t {
    Normal = 0, // units and weak spots
    Avoid = 1,  // enemy missiles
};

} // namespace game
