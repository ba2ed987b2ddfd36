/*
 * Holds the per-frame steps of flying pirates: circling, spinning down, diving and the drive along
 * the heading. The caller owns the direction and fall speed passed by reference and must hand the
 * same variables in on each frame, because the steps build on their last values.
 */
#include "game/pirates/PirateFlight.h"

#include "engine/core/Clock.h"
#include "game/core/manager/Manager.h"
#include "game/pirates/PirateCommon.h"

namespace game::pirate {

namespace {
const glm::vec3 kUp(0.f, 1.f, 0.f);

glm::vec3 UnitOrZero(glm::vec3 v) {
    const float len = glm::length(v);
    // A ship already at its fly point gets no direction, instead of a division by zero.
    return len > Manager::kVectorEpsilon ? v / len : glm::vec3(0.f);
}
} // namespace

void ChaseStep(Entity& e, glm::vec3 flyPoint, float rotSpeed, float mass, glm::vec3& chaseDirection) {
    const glm::vec3 targetPos = RootOf(e.target.Get());
    chaseDirection = UnitOrZero(targetPos + flyPoint - e.t->Position());
    e.RotateTowardsComplete(e.t, targetPos, rotSpeed);
    e.MoveToMass(chaseDirection, e.speed, mass);
}

bool FallStep(Entity& e, glm::vec3 chaseDirection, float mass, float fallRot, float& fallSpd, float crashHeight) {
    const float dt = engine::Clock::DeltaTime();
    e.MoveToMass(Manager::Vector2D(chaseDirection), fallSpd + e.speed, mass);
    engine::Node& root = *e.t;
    root.RotateAround(root.Position(), kUp, fallRot * dt);
    // Drops by the old speed; the growth below counts from the next frame. At speed 10 and a 0.02
    // second frame it sinks 0.2, and the speed becomes 10.45.
    root.SetPosition(root.Position() - kUp * (fallSpd * dt));
    // The fixed step is per frame, as the wreck has always fallen.
    fallSpd = fallSpd + (fallSpd * dt + 0.25f);
    return root.Position().y < crashHeight;
}

bool DiveStep(Entity& e, glm::vec3 crashPoint, float rotSpeed, float& fallSpd, engine::Node* body) {
    e.RotateTowardsComplete(e.t, crashPoint, rotSpeed);
    if (body && e.target) e.RotateTowardsComplete(body, RootOf(e.target.Get()), rotSpeed);
    e.vehicleForward = e.t->Forward();
    // Only raises the speed; Accel spends it once the unit is dead.
    fallSpd += 2.f * engine::Clock::DeltaTime();
    return e.t->Position().y < crashPoint.y;
}

void Accel(Entity& e, float fallSpd) {
    if (!e.IsAccelerated()) return;
    e.MoveToMass(e.vehicleForward, e.isAlive ? e.speed : fallSpd, 1.f);
}

} // namespace game::pirate
