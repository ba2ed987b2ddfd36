#pragma once

#include <cstdint>

#include "game/core/pools/Pool.h"

namespace game {

// The kinds an instant spawner places on the surface. Each value is the number of the Pool member of
// the same name; convert with ToPool.
enum class InstantPool : int32_t {
    Asteroid = 32,
    UF_HoverDrone13 = 18,
    UF_Walker21 = 19,
    UF_Vehicle4 = 20,
    UF_Vehicle12 = 22,
    UF_Vehicle17 = 23,
    UF_Battleship16 = 24,
    UF_Battleship4 = 25,
    UF_Battleship8 = 26,
    UF_Battleship11 = 27,
    UF_Mothership7 = 29,
    UF_Mothership21 = 30,
    UF_MonoWheel4 = 31,
    UF_BioMechanic5 = 33,
    UF_Bomber21 = 34,
    UF_Bomber8 = 35,
    UF_Bomber17 = 36,
    UF_Walker16 = 39,
    UF_Walker28 = 40,
};

constexpr Pool ToPool(InstantPool p) {
    return static_cast<Pool>(static_cast<int32_t>(p));
}

} // namespace game
