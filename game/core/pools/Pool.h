#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace game {

// The index of an object pool. The unit kinds carry the names of their EntityClass members but other
// numbers: the two are separate number spaces and are never converted into each other.
enum class Pool : int32_t {
    Soldier = 0,
    RadarIndicate = 1,
    ShellExplosion = 2,
    SmokedGroundWrap = 3,
    Pawn = 4,
    Bomber = 5,
    BomberExplosion = 6,
    Scarab = 7,
    ScarabShell = 8,
    Queen = 9,
    Scout = 10,
    Hauler = 11,
    Tanker = 12,
    Fly = 13,
    Ungoliant = 14,
    Slug = 15,
    Titan = 16,
    MissileExplosion = 17,
    UF_HoverDrone13 = 18,
    UF_Walker21 = 19,
    UF_Vehicle4 = 20,
    Debris = 21,
    UF_Vehicle12 = 22,
    UF_Vehicle17 = 23,
    UF_Battleship16 = 24,
    UF_Battleship4 = 25,
    UF_Battleship8 = 26,
    UF_Battleship11 = 27,
    MachineExplosion = 28,
    UF_Mothership7 = 29,
    UF_Mothership21 = 30,
    UF_MonoWheel4 = 31,
    Asteroid = 32,
    UF_BioMechanic5 = 33,
    UF_Bomber21 = 34,
    UF_Bomber8 = 35,
    UF_Bomber17 = 36,
    Karkinus = 37,
    Tyranopode = 38,
    UF_Walker16 = 39,
    UF_Walker28 = 40,
    Tuauk = 41,
    Deinolithe = 42,
    Scorpid = 43,
    Kraken = 44,
    SideWarningArrow = 45,
    Total = 46, // the number of pools and the length of the pool array
};

namespace detail {
inline constexpr std::array<std::string_view, static_cast<size_t>(Pool::Total)> kPoolNames = {
    "Soldier",
    "RadarIndicate",
    "ShellExplosion",
    "SmokedGroundWrap",
    "Pawn",
    "Bomber",
    "BomberExplosion",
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
    "MissileExplosion",
    "UF_HoverDrone13",
    "UF_Walker21",
    "UF_Vehicle4",
    "Debris",
    "UF_Vehicle12",
    "UF_Vehicle17",
    "UF_Battleship16",
    "UF_Battleship4",
    "UF_Battleship8",
    "UF_Battleship11",
    "MachineExplosion",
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
    "SideWarningArrow",
};
} // namespace detail

// The member name as declared; "" for a number outside the enumeration.
constexpr std::string_view PoolName(Pool p) {
    const auto i = static_cast<int32_t>(p);
    if (i < 0 || i >= static_cast<int32_t>(detail::kPoolNames.size())) return {};
    return detail::kPoolNames[static_cast<size_t>(i)];
}

} // namespace game
