#include "game/core/manager/Manager.h"

#include <array>

namespace game {

namespace {

// Points per kill by kind; the kinds outside the table score the default.
constexpr float kDefaultScore = 6.f;
constexpr std::array<float, static_cast<size_t>(EntityClass::Total)> kScoreTable = {
    kDefaultScore, // User
    6.f,           // Pawn
    14.f,          // Soldier
    8.f,           // Bomber
    34.f,          // Scarab
    6.f,           // ScarabShell
    152.f,         // Queen
    11.f,          // Scout
    12.f,          // Hauler
    62.f,          // Tanker
    9.f,           // Fly
    292.f,         // Ungoliant
    7.f,           // Slug
    245.f,         // Titan
    5.f,           // UF_HoverDrone13
    31.f,          // UF_Walker21
    37.f,          // UF_Vehicle4
    12.f,          // UF_Vehicle12
    21.f,          // UF_Vehicle17
    12.f,          // UF_Battleship16
    12.f,          // UF_Battleship4
    12.f,          // UF_Battleship8
    12.f,          // UF_Battleship11
    6.f,           // UF_Mothership7
    6.f,           // UF_Mothership21
    6.f,           // UF_MonoWheel4
    3.f,           // Asteroid
    215.f,         // UF_BioMechanic5
    45.f,          // UF_Bomber21
    28.f,          // UF_Bomber8
    39.f,          // UF_Bomber17
    312.f,         // Karkinus
    309.f,         // Tyranopode
    18.f,          // UF_Walker16
    24.f,          // UF_Walker28
    287.f,         // Tuauk
    292.f,         // Deinolithe
    276.f,         // Scorpid
    294.f,         // Kraken
};

} // namespace

void Manager::OnEntityDied(EntityClass entityClass, bool isEnemy) {
    if (isEnemy) entityClassDied.push_back(entityClass);
}

EntityClass Manager::GetEntityClassDied() {
    if (entityClassDied.empty()) return EntityClass::User;
    const EntityClass first = entityClassDied.front();
    entityClassDied.erase(entityClassDied.begin());
    return first;
}

float Manager::GetScoreClass(EntityClass entityClass) {
    const auto i = static_cast<int32_t>(entityClass);
    if (i < 1 || i >= static_cast<int32_t>(kScoreTable.size())) return kDefaultScore;
    return kScoreTable[static_cast<size_t>(i)];
}

} // namespace game
