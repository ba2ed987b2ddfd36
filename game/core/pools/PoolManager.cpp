/*
 * Sets up the pools when the level's root is created and connects their spawns to the spawned
 * objects. Records are indexed by kind, templates and short clips are loaded, and then the pools
 * receive their index and the hook that passes a new spawn to its PoolDeactivateIn.
 */
#include "game/core/pools/PoolManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolMemory.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(PoolManager, [](PoolManager& c, FieldReader& f) {
    f("shellTrajectory", c.shellTrajectory)("missile", c.missile)("sateliteLaser", c.sateliteLaser);
    f("poolObject", c.poolObject);
});

void PoolManager::OnCreate() {
    Manager::pool = this;
    ReservePoolMemory();
    Sort();
    // What the level's units are made from and sound like is read now, before play, not when the
    // first of a kind comes or first fires.
    for (const DynamicTemplate* shot : {&shellTrajectory, &missile, &sateliteLaser}) shot->LoadAhead();
    for (const PoolTemplate& record : poolObject) record.dynamicObject.LoadAhead();
    engine::AudioClip::LoadShortClips();
    for (int i = 0; i < kCount; ++i)
        inst[static_cast<size_t>(i)].Init(
            this, i, [this](TemplatePool& pool, engine::Object* clone) { Init(pool, clone); }, true);
}

void PoolManager::Sort() {
    // The entries point into poolObject, so Sort must run again after that vector grows or is
    // replaced.
    poolSorted.fill(nullptr);
    for (PoolTemplate& record : poolObject) {
        // Data may give a kind by number, so one outside the array is skipped.
        const auto i = static_cast<int32_t>(record.pool);
        if (i >= 0 && i < kCount) poolSorted[static_cast<size_t>(i)] = &record;
    }
}

void PoolManager::Init(TemplatePool& pool, engine::Object* clone) {
    if (!clone) return;
    if (PoolDeactivateIn* returner = clone->GetComponent<PoolDeactivateIn>()) returner->Init(pool);
}

} // namespace game
