/*
 * Queues the kinds of enemies that died and gives the points for a kill of each kind. OnEntityDied
 * appends to entityClassDied and GetEntityClassDied takes from its front, so kinds come out in the
 * order of death. GetScoreClass works apart from that queue: it reads a constant table by the
 * number of the kind, and a compile-time check keeps the rows in step with EntityClass.
 */
#include "game/core/manager/Manager.h"

#include <array>

namespace game {

namespace {

// Points per kill by kind; the kinds outside the table score the default.
constexpr float kDefaultScore = 6.f;
struct Score {
    EntityClass kind;
    float points;
};
// The size comes from Total, so a surplus row does not compile, and a missing one leaves a
// zero-filled last row whose kind 0 fails the order check below.
constexpr std::array<Score, static_cast<size_t>(EntityClass::Total)> kScoreTable = {{
    {EntityClass::User, kDefaultScore},
    {EntityClass::Pawn, 6.f},
    {EntityClass::Soldier, 14.f},
    {EntityClass::Bomber, 8.f},
    {EntityClass::Scarab, 34.f},
    {EntityClass::ScarabShell, 6.f},
    {EntityClass::Queen, 152.f},
    {EntityClass::Scout, 11.f},
    {EntityClass::Hauler, 12.f},
    {EntityClass::Tanker, 62.f},
    {EntityClass::Fly, 9.f},
    {EntityClass::Ungoliant, 292.f},
    {EntityClass::Slug, 7.f},
    {EntityClass::Titan, 245.f},
    {EntityClass::UF_HoverDrone13, 5.f},
    {EntityClass::UF_Walker21, 31.f},
    {EntityClass::UF_Vehicle4, 37.f},
    {EntityClass::UF_Vehicle12, 12.f},
    {EntityClass::UF_Vehicle17, 21.f},
    {EntityClass::UF_Battleship16, 12.f},
    {EntityClass::UF_Battleship4, 12.f},
    {EntityClass::UF_Battleship8, 12.f},
    {EntityClass::UF_Battleship11, 12.f},
    {EntityClass::UF_Mothership7, 6.f},
    {EntityClass::UF_Mothership21, 6.f},
    {EntityClass::UF_MonoWheel4, 6.f},
    {EntityClass::Asteroid, 3.f},
    {EntityClass::UF_BioMechanic5, 215.f},
    {EntityClass::UF_Bomber21, 45.f},
    {EntityClass::UF_Bomber8, 28.f},
    {EntityClass::UF_Bomber17, 39.f},
    {EntityClass::Karkinus, 312.f},
    {EntityClass::Tyranopode, 309.f},
    {EntityClass::UF_Walker16, 18.f},
    {EntityClass::UF_Walker28, 24.f},
    {EntityClass::Tuauk, 287.f},
    {EntityClass::Deinolithe, 292.f},
    {EntityClass::Scorpid, 276.f},
    {EntityClass::Kraken, 294.f},
}};

// Each row names its kind, and the rows stand in the order of the numbers they are looked up by.
constexpr bool IsInKindOrder() {
    for (size_t i = 0; i < kScoreTable.size(); ++i)
        if (static_cast<size_t>(kScoreTable[i].kind) != i) return false;
    return true;
}
static_assert(IsInKindOrder(), "the score table must list every kind in the order of EntityClass");

} // namespace

void Manager::OnEntityDied(EntityClass entityClass, bool isEnemy) {
    // Deaths that are not an enemy's leave the queue untouched.
    if (!isEnemy) return;
    entityClassDied.push_back(entityClass);
}

EntityClass Manager::GetEntityClassDied() {
    // An empty queue is answered with User, not with an error.
    if (entityClassDied.empty()) return EntityClass::User;
    const EntityClass first = entityClassDied.front();
    entityClassDied.erase(entityClassDied.begin());
    return first;
}

float Manager::GetScoreClass(EntityClass entityClass) {
    const auto i = static_cast<int32_t>(entityClass);
    // Number 0 (User), negative numbers and numbers from Total up get the default 6 without a
    // lookup. Soldier is number 2 and reads 14 from row 2.
    if (i < 1 || i >= static_cast<int32_t>(kScoreTable.size())) return kDefaultScore;
    return kScoreTable[static_cast<size_t>(i)].points;
}

} // namespace game
