#pragma once

#include <cstdint>

namespace game {

// How a wave reaches the field.
enum class SpawnType : int32_t {
    Bug = 0,     // creatures climb out of holes near the tank
    Instant = 1, // groups are placed on the surface near the tank
};

} // namespace game
