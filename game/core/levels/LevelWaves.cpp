/*
 * Collect fills two lists matched by index and Run walks them in step, so Collect must come first
 * and neither list may change while Run waits.
 */
#include "game/core/levels/LevelWaves.h"

#include "engine/core/Random.h"
#include "game/core/manager/Manager.h"
#include "game/core/scene/Operator.h"
#include "game/core/waves/Spawner.h"

namespace game {

void LevelWaves::Collect(const engine::Object& script, bool shuffle) {
    std::vector<Spawner*> found;
    script.GetComponentsInChildren<Spawner>(found);
    spawner.assign(found.begin(), found.end());
    // Shuffled before the pauses are copied, so that index i means the same wave in both lists.
    if (shuffle) Manager::RandomizeSpawnerOrder(spawner);
    delayWhenFinished.clear();
    for (const engine::Ref<Spawner>& s : spawner)
        delayWhenFinished.push_back(s ? s->delayWhenFinished : glm::vec2(0.f));
}

engine::Routine LevelWaves::Run() {
    for (size_t i = 0; i < spawner.size(); ++i) {
        if (Operator* voice = Manager::GetOperator()) voice->RandomIncoming();
        if (Spawner* wave = spawner[i].Get()) wave->Spawn();
        // The manager refreshes its enemy flag about once a second, so a check straight after
        // Spawn could still read a clear field.
        co_await engine::Seconds(5.f);
        while (Manager::m && Manager::m->isEnemyPresents)
            co_await engine::Seconds(1.f);
        const glm::vec2 pause = delayWhenFinished[i];
        co_await engine::Seconds(engine::Random::Float(pause.x, pause.y));
    }
}

} // namespace game
