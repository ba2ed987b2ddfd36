/*
 * Ties a pooled object to the pool that spawned it and returns it there when its time is up. Init
 * notes the pool's root and index, then starts the timers; when the return timer ends, Deactivate
 * looks the pool up again through GetPool and hands the object back.
 */
#include "game/core/pools/PoolDeactivateIn.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/settings/Option.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/pools/TemplatePool.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(PoolDeactivateIn, [](PoolDeactivateIn& c, FieldReader& f) {
    f("second", c.second)("go", c.go)("aud", c.aud)("child", c.child);
});

void PoolDeactivateIn::OnCreate() {
    if (!go) go = &GetObject();
    Option::AddAudSF(aud);
}

void PoolDeactivateIn::Init(TemplatePool& fromPool) {
    poolOwner = fromPool.pool;
    poolIndex = fromPool.poolIndex;
    if (engine::AudioSource* source = aud.Get()) source->Play();
    if (second > 0.f) StartRoutine(ReturnIn(second));
    for (const ChildTimer& timer : child)
        StartRoutine(SwitchOffIn(timer.go, timer.second));
}

void PoolDeactivateIn::Deactivate() {
    if (TemplatePool* pool = GetPool()) pool->Unspawn(go.Get());
}

TemplatePool* PoolDeactivateIn::GetPool() const {
    PoolManager* owner = poolOwner.Get();
    // The index is -1 until the first Init, so it is tested before it is used on the array.
    if (!owner || poolIndex < 0 || poolIndex >= PoolManager::kCount) return nullptr;
    return &owner->inst[static_cast<size_t>(poolIndex)];
}

engine::Routine PoolDeactivateIn::ReturnIn(float seconds) {
    co_await engine::Seconds(seconds);
    Deactivate();
}

engine::Routine PoolDeactivateIn::SwitchOffIn(engine::Ref<engine::Object> target, float seconds) {
    co_await engine::Seconds(seconds);
    // Looked up after the wait, since the child may be gone by then.
    if (engine::Object* o = target.Get()) o->SetActive(false);
}

} // namespace game
