#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "game/core/pools/Pool.h"

namespace game {

// The creature kinds a burrow spawner can bring up. Each value is the number of the Pool member of
// the same name, so it indexes the pool array directly, but only through ToPool. The enumeration and
// its name table are made from this one list.
#define IRONHULL_BUG_POOLS(X)                                                                                \
    X(Pawn)                                                                                                  \
    X(Soldier)                                                                                               \
    X(Bomber)                                                                                                \
    X(Scarab)                                                                                                \
    X(Queen)                                                                                                 \
    X(Scout)                                                                                                 \
    X(Hauler)                                                                                                \
    X(Tanker)                                                                                                \
    X(Fly)                                                                                                   \
    X(Ungoliant)                                                                                             \
    X(Slug)                                                                                                  \
    X(Titan)                                                                                                 \
    X(Karkinus)                                                                                              \
    X(Tyranopode)                                                                                            \
    X(Tuauk)                                                                                                 \
    X(Deinolithe)                                                                                            \
    X(Scorpid)                                                                                               \
    X(Kraken)

enum class BugPool : int32_t {
#define IRONHULL_MEMBER(name) name = static_cast<int32_t>(Pool::name),
    IRONHULL_BUG_POOLS(IRONHULL_MEMBER)
#undef IRONHULL_MEMBER
};

// The names data may use for the kinds, from the same list.
inline constexpr std::array kBugPoolNames = {
#define IRONHULL_NAME(name) std::pair<std::string_view, BugPool>{#name, BugPool::name},
    IRONHULL_BUG_POOLS(IRONHULL_NAME)
#undef IRONHULL_NAME
};

constexpr Pool ToPool(BugPool p) {
    return static_cast<Pool>(static_cast<int32_t>(p));
}

} // namespace game
