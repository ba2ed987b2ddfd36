#pragma once

#include <cstdint>

namespace game {

// The side a unit fights on. Stored as a number in unit templates.
enum class Faction : int32_t {
    Military = 0, // the player's tank
    Bug = 1,      // the burrowing creatures
    Pirate = 2,   // the pirate machines and the asteroids
};

} // namespace game
