/*
 * Narrows the pool kinds to those an instant spawner may place, as a type of its own, so that a
 * kind such as Soldier cannot be passed where an InstantPool is wanted. The shared list produces
 * the enumerators and the pairs of spelling and value that data is matched against. Each
 * enumerator takes its number from Pool, so a name put in the list without a Pool member of the
 * same name does not compile.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "game/core/pools/Pool.h"

namespace game {

// The kinds an instant spawner places on the surface. Each value is the number of the Pool member of
// the same name; convert with ToPool. The enumeration and its name table are made from this one list.
#define IRONHULL_INSTANT_POOLS(X)                                                                            \
    X(Asteroid)                                                                                              \
    X(UF_HoverDrone13)                                                                                       \
    X(UF_Walker21)                                                                                           \
    X(UF_Vehicle4)                                                                                           \
    X(UF_Vehicle12)                                                                                          \
    X(UF_Vehicle17)                                                                                          \
    X(UF_Battleship16)                                                                                       \
    X(UF_Battleship4)                                                                                        \
    X(UF_Battleship8)                                                                                        \
    X(UF_Battleship11)                                                                                       \
    X(UF_Mothership7)                                                                                        \
    X(UF_Mothership21)                                                                                       \
    X(UF_MonoWheel4)                                                                                         \
    X(UF_BioMechanic5)                                                                                       \
    X(UF_Bomber21)                                                                                           \
    X(UF_Bomber8)                                                                                            \
    X(UF_Bomber17)                                                                                           \
    X(UF_Walker16)                                                                                           \
    X(UF_Walker28)

// Values come from Pool and not from the position here: Asteroid stands first but is 32,
// UF_HoverDrone13 stands second and is 18. Reordering the list changes no number, but the numbers
// have gaps and must not be used as indexes into kInstantPoolNames.
enum class InstantPool : int32_t {
#define IRONHULL_MEMBER(name) name = static_cast<int32_t>(Pool::name),
    IRONHULL_INSTANT_POOLS(IRONHULL_MEMBER)
#undef IRONHULL_MEMBER
};

// The names data may use for the kinds, from the same list.
inline constexpr std::array kInstantPoolNames = {
#define IRONHULL_NAME(name) std::pair<std::string_view, InstantPool>{#name, InstantPool::name},
    IRONHULL_INSTANT_POOLS(IRONHULL_NAME)
#undef IRONHULL_NAME
};

// Exact, because both enumerations are stored as int32_t and share their numbers. A number outside
// the list passes through unchanged and unchecked.
constexpr Pool ToPool(InstantPool p) {
    return static_cast<Pool>(static_cast<int32_t>(p));
}

} // namespace game
