/*
 * Numbers the object pools and gives those numbers names, both for reading data and for writing
 * messages. One list is expanded three times: into the enumerators, into a plain table of names
 * indexed by number, and into pairs of name and value that a field reader can search. PoolName
 * goes from number to name through the plain table, while data goes from name to number through
 * the pairs. The pool root sizes its arrays by Total and indexes them with the same numbers, so
 * the order of the list decides which slot a kind has.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace game {

// The pools in the order of their numbers: the enumeration and its name table are both made from this
// one list, so they cannot drift apart. Append new pools at the end (the numbers index the pool array
// and BugPool / InstantPool carry them).
#define IRONHULL_POOLS(X)                                                                                    \
    X(Soldier)                                                                                               \
    X(RadarIndicate)                                                                                         \
    X(ShellExplosion)                                                                                        \
    X(SmokedGroundWrap)                                                                                      \
    X(Pawn)                                                                                                  \
    X(Bomber)                                                                                                \
    X(BomberExplosion)                                                                                       \
    X(Scarab)                                                                                                \
    X(ScarabShell)                                                                                           \
    X(Queen)                                                                                                 \
    X(Scout)                                                                                                 \
    X(Hauler)                                                                                                \
    X(Tanker)                                                                                                \
    X(Fly)                                                                                                   \
    X(Ungoliant)                                                                                             \
    X(Slug)                                                                                                  \
    X(Titan)                                                                                                 \
    X(MissileExplosion)                                                                                      \
    X(UF_HoverDrone13)                                                                                       \
    X(UF_Walker21)                                                                                           \
    X(UF_Vehicle4)                                                                                           \
    X(Debris)                                                                                                \
    X(UF_Vehicle12)                                                                                          \
    X(UF_Vehicle17)                                                                                          \
    X(UF_Battleship16)                                                                                       \
    X(UF_Battleship4)                                                                                        \
    X(UF_Battleship8)                                                                                        \
    X(UF_Battleship11)                                                                                       \
    X(MachineExplosion)                                                                                      \
    X(UF_Mothership7)                                                                                        \
    X(UF_Mothership21)                                                                                       \
    X(UF_MonoWheel4)                                                                                         \
    X(Asteroid)                                                                                              \
    X(UF_BioMechanic5)                                                                                       \
    X(UF_Bomber21)                                                                                           \
    X(UF_Bomber8)                                                                                            \
    X(UF_Bomber17)                                                                                           \
    X(Karkinus)                                                                                              \
    X(Tyranopode)                                                                                            \
    X(UF_Walker16)                                                                                           \
    X(UF_Walker28)                                                                                           \
    X(Tuauk)                                                                                                 \
    X(Deinolithe)                                                                                            \
    X(Scorpid)                                                                                               \
    X(Kraken)                                                                                                \
    X(SideWarningArrow)

// The index of an object pool. The unit kinds carry the names of their EntityClass members but other
// numbers: the two are separate number spaces and are never converted into each other.
enum class Pool : int32_t {
// No member is given a value, so the numbers follow from position: Soldier is 0, Pawn 4, Asteroid
// 32 and SideWarningArrow 45. A kind inserted in the middle would shift those after it, and a data
// record that gives its kind by number would then bind its template to a different pool.
#define IRONHULL_POOL_MEMBER(name) name,
    // Total is written after the expansion and not in the list. It therefore moves up by itself
    // when a kind is appended (46 now) and has no entry in either name table, so data cannot ask
    // for it by name.
    IRONHULL_POOLS(IRONHULL_POOL_MEMBER)
#undef IRONHULL_POOL_MEMBER
        Total, // the number of pools and the length of the pool array
};

namespace detail {
// Entries are laid down in list order, as the enumerators are, so the pool number is the index:
// entry 32 is "Asteroid". The length is fixed to Total, so an entry too many would not compile.
// The views point at string literals, which last as long as the program, so a name taken from here
// can be kept without copying it.
inline constexpr std::array<std::string_view, static_cast<size_t>(Pool::Total)> kPoolNames = {
#define IRONHULL_POOL_NAME(name) #name,
    IRONHULL_POOLS(IRONHULL_POOL_NAME)
#undef IRONHULL_POOL_NAME
};
} // namespace detail

// The names data may use for the pools, from the same list.
inline constexpr std::array kPoolNamesInData = {
#define IRONHULL_POOL_PAIR(name) std::pair<std::string_view, Pool>{#name, Pool::name},
    IRONHULL_POOLS(IRONHULL_POOL_PAIR)
#undef IRONHULL_POOL_PAIR
};

// The member name as declared; "" for a number outside the enumeration.
constexpr std::string_view PoolName(Pool p) {
    // A Pool can hold a number that is no member, since it may be cast from a plain int:
    // TemplatePool casts its poolIndex for a log line, and that is -1 until its Init has run.
    const auto i = static_cast<int32_t>(p);
    // Both ends are tested while the number is still signed, as -1 turned into size_t would become
    // a huge index. Total itself is refused too: 46 is not below the table's 46 entries, so its
    // name is empty, while 45 still gives "SideWarningArrow".
    if (i < 0 || i >= static_cast<int32_t>(detail::kPoolNames.size())) return {};
    // Here the number is between 0 and 45, so the cast to size_t cannot change it.
    return detail::kPoolNames[static_cast<size_t>(i)];
}

} // namespace game
