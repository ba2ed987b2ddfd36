/*
 * Holds the board service from creation on and polls it once per update. Find gives null both when
 * the named object is absent and when that object lacks this component.
 */
#include "game/screens/LeaderboardClient.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LeaderboardClient);

void LeaderboardClient::OnCreate() { service = engine::Leaderboard::Create(); }

void LeaderboardClient::OnUpdate() {
    if (service) service->Poll();
}

LeaderboardClient* LeaderboardClient::Find() {
    engine::Object* o = engine::World::FindByName(Manager::kLeaderboardClientName);
    return o ? o->GetComponent<LeaderboardClient>() : nullptr;
}

} // namespace game
