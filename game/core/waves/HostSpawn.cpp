/*
 * Lets a host breed: an endless routine waits, checks the host and the field, then makes one wave
 * at random and starts it.
 */
#include "game/core/waves/HostSpawn.h"

#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/core/util/DataRange.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/waves/Spawner.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(HostSpawn, [](HostSpawn& c, FieldReader& f) {
    f("spawner", c.spawner);
    DataRange::Read(f, "randomSpawnDelay", c.randomSpawnDelay);
});

engine::Routine HostSpawn::Process(engine::Ref<Entity> client) {
    for (;;) {
        // The wait comes before the first try too; bounds of 10 and 15 give 10 to 14 seconds.
        co_await engine::Seconds(
            static_cast<float>(engine::Random::Int(randomSpawnDelay[0], randomSpawnDelay[1])));
        const Entity* host = client.Get();
        const Manager* mgr = Manager::m.Get();
        // A failed check costs only this try: breeding resumes once fewer than 30 enemies are
        // alive.
        if (!host || !host->isAlive || !mgr || mgr->aliveEnemyCount >= kMaxAliveEnemies || spawner.empty())
            continue;
        const engine::TemplateRef& pick =
            spawner[static_cast<size_t>(engine::Random::Int(0, static_cast<int>(spawner.size())))];
        if (Spawner* wave = Manager::ComponentOf<Spawner>(engine::Resources::Instantiate(pick)))
            wave->Spawn();
    }
}

} // namespace game
