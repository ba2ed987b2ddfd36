#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace game {

// The kind of a unit. The numbers are stored in template data and index the score table and the
// briefing texts; the member names key the saved briefing flags, so neither may change.
enum class EntityClass : int32_t {
    User = 0,
    Pawn = 1,
    Soldier = 2,
    Bomber = 3,
    Scarab = 4,
    ScarabShell = 5,
    Queen = 6,
    Scout = 7,
    Hauler = 8,
    Tanker = 9,
    Fly = 10,
    Ungoliant = 11,
    Slug = 12,
    Titan = 13,
    UF_HoverDrone13 = 14,
    UF_Walker21 = 15,
    UF_Vehicle4 = 16,
    UF_Vehicle12 = 17,
    UF_Vehicle17 = 18,
    UF_Battleship16 = 19,
    UF_Battleship4 = 20,
    UF_Battleship8 = 21,
    UF_Battleship11 = 22,
    UF_Mothership7 = 23,
    UF_Mothership21 = 24,
    UF_MonoWheel4 = 25,
    Asteroid = 26,
    UF_BioMechanic5 = 27,
    UF_Bomber21 = 28,
    UF_Bomber8 = 29,
    UF_Bomber17 = 30,
    Karkinus = 31,
    Tyranopode = 32,
    UF_Walker16 = 33,
    UF_Walker28 = 34,
    Tuauk = 35,
    Deinolithe = 36,
    Scorpid = 37,
    Kraken = 38,
    Total = 39, // the number of kinds, not a kind
};

namespace detail {
inline constexpr std::array<std::string_view, static_cast<size_t>(EntityClass::Total) + 1> kEntityClassNames =
    {
        "User",
        "Pawn",
        "Soldier",
        "Bomber",
        "Scarab",
        "ScarabShell",
        "Queen",
        "Scout",
        "Hauler",
        "Tanker",
        "Fly",
        "Ungoliant",
        "Slug",
        "Titan",
        "UF_HoverDrone13",
        "UF_Walker21",
        "UF_Vehicle4",
        "UF_Vehicle12",
        "UF_Vehicle17",
        "UF_Battleship16",
        "UF_Battleship4",
        "UF_Battleship8",
        "UF_Battleship11",
        "UF_Mothership7",
        "UF_Mothership21",
        "UF_MonoWheel4",
        "Asteroid",
        "UF_BioMechanic5",
        "UF_Bomber21",
        "UF_Bomber8",
        "UF_Bomber17",
        "Karkinus",
        "Tyranopode",
        "UF_Walker16",
        "UF_Walker28",
        "Tuauk",
        "Deinolithe",
        "Scorpid",
        "Kraken",
        "Total",
};
} // namespace detail

// The member name as declared: the text of save keys and briefing headers. A number outside the
// enumeration (bad data) has no name and gives "".
constexpr std::string_view EntityClassName(EntityClass c) {
    const auto i = static_cast<int32_t>(c);
    if (i < 0 || i >= static_cast<int32_t>(detail::kEntityClassNames.size())) return {};
    return detail::kEntityClassNames[static_cast<size_t>(i)];
}

} // namespace game
