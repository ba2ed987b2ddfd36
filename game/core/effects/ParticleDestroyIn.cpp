/*
 * Runs one routine from the start that stops the emitter, waits again and then destroys the object
 * set in go.
 */
#include "game/core/effects/ParticleDestroyIn.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(ParticleDestroyIn, [](ParticleDestroyIn& c, FieldReader& f) {
    f("go", c.go)("particle", c.particle)("stopEmitIn", c.stopEmitIn)("destroyIn", c.destroyIn);
});

void ParticleDestroyIn::OnStart() {
    StartRoutine(Process());
}

engine::Routine ParticleDestroyIn::Process() {
    co_await engine::Seconds(static_cast<float>(stopEmitIn));
    if (engine::ParticleSystem* p = particle.Get()) p->Stop();
    // Counted from the stop, not the start: the defaults of 1 and 2 remove the object after 3 s.
    co_await engine::Seconds(static_cast<float>(destroyIn));
    engine::World::Destroy(go.Get());
}

} // namespace game
