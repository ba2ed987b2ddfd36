/*
 * Places the groups of an instant wave strictly one after another. Init gathers them and starts
 * the Spawn routine, which finds each group's point, marks it on the radar, hands the units to the
 * manager in one call and then pauses. After the last pause it clears the shared points and
 * removes the wave.
 */
#include "game/core/waves/InstantSpawner.h"

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/waves/InstantSpawnee.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(InstantSpawner);

namespace {
const glm::vec4 kRed(1.f, 0.f, 0.f, 1.f);
} // namespace

void InstantSpawner::Init() {
    // A wave's spawner starts in mid-level: the search list and the list kept are recycled memory.
    engine::ScratchVector<InstantSpawnee*> found;
    GetObject().GetComponentsInChildren<InstantSpawnee>(*found);
    spawnee.assign(found->begin(), found->end());
    StartRoutine(Spawn());
}

engine::Routine InstantSpawner::Spawn() {
    for (size_t i = 0; i < spawnee.size(); ++i) {
        const InstantSpawnee* group = spawnee[i].Get();
        // A group that has vanished during an earlier pause is skipped without a pause of its own.
        if (!group) continue;
        // Added before the lookup, so the first group of a shared number finds the point that
        // later ones will reuse.
        Manager::AddSpawnPoint(group->isGroup, group->groupNum, group->rangeFromUser);
        Manager* mgr = Manager::m.Get();
        glm::vec3 p(0.f);
        const int shared = Manager::GetSameGroupSpawnPointIndex(group->groupNum, group->rangeFromUser);
        if (shared >= 0)
            p = Manager::spawnPoint[static_cast<size_t>(shared)].point;
        else if (mgr)
            p = mgr->GetSpawnPosFromUser(group->rangeFromUser);
        Manager::SetRadarCircle(kRed, p, 0.75f, 8.5f, 20, 1.f, nullptr, false);
        if (mgr) mgr->SetPool(ToPool(group->pool), group->count, p, group->spacing);
        co_await engine::Seconds(engine::Random::Float(group->interval.x, group->interval.y));
    }
    Manager::ClearSpawnPoint();
    // Destroying the parent takes this spawner with it, so it has to be the last step.
    if (engine::Node* parent = GetNode().Parent()) engine::World::Destroy(&parent->GetObject());
}

} // namespace game
