#pragma once

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "game/core/units/Entity.h"

namespace game::pirate {

// Installs the machine's hit handler and, with `dieHook`, its death entry into its Entity. The hooks
// hold the component by reference: a pooled machine outlives many spawns, but never its own parts.
template <class Machine> void InstallHooks(Machine& machine, Entity& e, bool dieHook) {
    const engine::Ref<Machine> self(&machine);
    e.damagedEffect = [self](glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage) {
        if (Machine* m = self.Get()) m->DamagedEffect(point, normal, origin, isHeavyDamage);
    };
    if (!dieHook) return;
    e.onDieEnter = [self] {
        if (Machine* m = self.Get()) m->OnDieEnter();
    };
}

// One frame of a ship circling its target: it flies for the target's position + `flyPoint` while its
// nose stays on the target itself. `chaseDirection` keeps the way it flew.
void ChaseStep(Entity& e, glm::vec3 flyPoint, float rotSpeed, float mass, glm::vec3& chaseDirection);

// One frame of a spinning wreck: it drifts on the way it last flew, turns about the vertical, drops
// and falls faster (by a share of its speed each second and a fixed step each frame). True once the
// root is below `crashHeight`.
bool FallStep(Entity& e, glm::vec3 chaseDirection, float mass, float fallRot, float& fallSpd, float crashHeight);

// One frame of a machine that has been shot down: it turns its nose on its crash point, flies along
// its nose, and dives faster; a gun body, when given, keeps turning on the unit's target. True once
// the root is below the crash point.
bool DiveStep(Entity& e, glm::vec3 crashPoint, float rotSpeed, float& fallSpd, engine::Node* body = nullptr);

// The drive of the hover drone and the mothership: along the hull's heading while the push lasts, at
// the unit's speed while alive and at `fallSpd` once dead.
void Accel(Entity& e, float fallSpd);

} // namespace game::pirate
