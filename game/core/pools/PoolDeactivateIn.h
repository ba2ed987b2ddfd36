#pragma once

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/pools/ChildTimer.h"

namespace game {

class PoolManager;
class TemplatePool;

// On every pooled template: at each spawn it plays the object's spawn sound, sends the object back to
// its pool after `second` seconds (when above 0) and switches chosen children off after their own
// delays. Its timers run only while the object is out, so an early return cancels them.
class PoolDeactivateIn : public engine::Component {
public:
    void OnCreate() override;

    // Run by the pool's spawn hook.
    void Init(TemplatePool& fromPool);
    // Back to the pool at once.
    void Deactivate();
    // The pool of the last spawn; null before the first one, or once the pool root is gone.
    TemplatePool* GetPool() const;

    // ---- Fields, in declared order ----
    float second = 0.f;
    // The pooled object itself; its own object when the template names none.
    engine::Ref<engine::Object> go;
    // The spawn sound, or none.
    engine::Ref<engine::AudioSource> aud;
    // Read with every pooled unit made in play: the list's memory is recycled.
    engine::ListVector<ChildTimer> child;

private:
    engine::Routine ReturnIn(float seconds);
    engine::Routine SwitchOffIn(engine::Ref<engine::Object> target, float seconds);

    // The pool is kept as its root and kind, so that an instance outliving its root holds nothing
    // that dangles.
    engine::Ref<PoolManager> poolOwner;
    int poolIndex = -1;
};

} // namespace game
