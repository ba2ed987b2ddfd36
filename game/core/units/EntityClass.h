#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace game {

// The kinds in the order of their numbers: the enumeration and its name table are both made from this
// one list. Append new kinds at the end.
#define IRONHULL_ENTITY_CLASSES(X)                                                                           \
    X(User)                                                                                                  \
    X(Pawn)                                                                                                  \
    X(Soldier)                                                                                               \
    X(Bomber)                                                                                                \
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
    X(Kraken)

// The kind of a unit. The numbers are stored in template data and index the score table and the
// briefing texts; the member names key the saved briefing flags, so neither may change.
enum class EntityClass : int32_t {
#define IRONHULL_ENTITY_CLASS_MEMBER(name) name,
    IRONHULL_ENTITY_CLASSES(IRONHULL_ENTITY_CLASS_MEMBER)
#undef IRONHULL_ENTITY_CLASS_MEMBER
        Total, // the number of kinds, not a kind
};

namespace detail {
inline constexpr std::array<std::string_view, static_cast<size_t>(EntityClass::Total) + 1> kEntityClassNames =
    {
#define IRONHULL_ENTITY_CLASS_NAME(name) #name,
        IRONHULL_ENTITY_CLASSES(IRONHULL_ENTITY_CLASS_NAME)
#undef IRONHULL_ENTITY_CLASS_NAME
            "Total",
};
} // namespace detail

// The names data may use for the kinds ("entityClass": "Pawn"), from the same list.
inline constexpr std::array kEntityClassNamesInData = {
#define IRONHULL_ENTITY_CLASS_PAIR(name) std::pair<std::string_view, EntityClass>{#name, EntityClass::name},
    IRONHULL_ENTITY_CLASSES(IRONHULL_ENTITY_CLASS_PAIR)
#undef IRONHULL_ENTITY_CLASS_PAIR
};

// The member name as declared: the text of save keys and briefing headers. A number outside the
// enumeration (bad data) has no name and gives "".
constexpr std::string_view EntityClassName(EntityClass c) {
    const auto i = static_cast<int32_t>(c);
    if (i < 0 || i >= static_cast<int32_t>(detail::kEntityClassNames.size())) return {};
    return detail::kEntityClassNames[static_cast<size_t>(i)];
}

} // namespace game
