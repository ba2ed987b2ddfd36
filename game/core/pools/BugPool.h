#pragma once

#include <cstdint>

#include "game/core/pools/Pool.h"

namespace game {

// The creature kinds a burrow spawner can bring up. Each value is the number of the Pool member of
// the same name, so it indexes the pool array directly, but only through ToPool.
enum class BugPool : int32_t {
    Pawn = 4,
    Soldier = 0,
    Bomber = 5,
    Scarab = 7,
    Queen = 9,
    Scout = 10,
    Hauler = 11,
    Tanker = 12,
    Fly = 13,
    Ungoliant = 14,
    Slug = 15,
    Titan = 16,
    Karkinus = 37,
    Tyranopode = 38,
    Tuauk = 41,
    Deinolithe = 42,
    Scorpid = 43,
    Kraken = 44,
};

constexpr Pool ToPool(BugPool p) {
    return static_cast<Pool>(static_cast<int32_t>(p));
}

} // namespace game
