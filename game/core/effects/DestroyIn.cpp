/*
 * Starts a routine with the object that waits destroyTime seconds and then destroys the whole
 * object, not just this component.
 */
#include "game/core/effects/DestroyIn.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(DestroyIn, [](DestroyIn& c, FieldReader& f) { f("destroyTime", c.destroyTime); });

void DestroyIn::OnStart() {
    StartRoutine(Process());
}

engine::Routine DestroyIn::Process() {
    co_await engine::Seconds(destroyTime);
    engine::World::Destroy(&GetObject());
}

} // namespace game
