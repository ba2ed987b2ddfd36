/*
 * Flies a missile from launch to its single end. Init stores launcher and target, OnStart starts
 * the lifetime and check routines, and OnUpdate tests for a hit before each step it moves. A hit
 * leads to Explode, which deals the damage and finishes in Destroy, while the lifetime routine
 * goes to Destroy directly. `isAlive` lets one blast through and `isRemoved` one removal. Init has
 * to come before OnStart, which builds the hit layers from the launcher.
 */
#include "game/player/Missile.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/units/DamageSource.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/pools/PoolTemplate.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/core/units/Weakspot.h"
#include "game/player/TIEntity.h"
#include "game/player/TIManager.h"
#include "game/player/ThirdPersonCamera.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Missile, [](Missile& c, FieldReader& f) {
    f("speed", c.speed)("rotSpeed", c.rotSpeed)("damage", c.damage)("radius", c.radius);
    ReadPoolField(f, "explosion", c.explosion);
    f("trackTarget", c.trackTarget)("audShot", c.audShot)("lookMilitary", c.lookMilitary)("lookEnemy",
                                                                                          c.lookEnemy);
});

void Missile::OnCreate() {
    t = &GetNode();
    Manager* m = Manager::m.Get();
    if (m && !m->AddMissile(this)) {
        // Set before the object goes, so that a later Destroy does not ask the manager to remove a
        // missile it did not take.
        isRemoved = true;
        engine::World::Destroy(&GetObject());
        return;
    }
    Option::AddAudSF(audShot);
}

void Missile::Init(Entity* newTarget, Entity* launcher, bool keepTracking, float delay, int rayRange) {
    // The manager may have turned this missile away in OnCreate, in which case there is nothing
    // left to set up.
    if (IsDestroyed()) return;
    target = newTarget;
    client = launcher;
    hasClient = launcher != nullptr;
    // Without a launcher the side falls back to Military, so the missile wears the tank's look and
    // raises no warning marker.
    clientFaction = launcher ? launcher->faction : Faction::Military;
    keepTrackingOnceLockedOn = keepTracking;
    activeDelay = delay;
    rayCheckRange = rayRange;
    lastPos = t->Position();
    initialForward = t->Forward();
    const bool isOwn = clientFaction == Faction::Military;
    if (engine::Object* look = lookMilitary.Get()) look->SetActive(isOwn);
    if (engine::Object* look = lookEnemy.Get()) look->SetActive(!isOwn);
    StartRoutine(InitRoutine());
}

engine::Routine Missile::InitRoutine() {
    if (hasClient && clientFaction != Faction::Military) {
        TIManager::SetIndicator(indicator, t, TIOnscreenType::Avoid, nullptr);
        if (TIEntity* marker = indicator.Get()) marker->Set(true);
    }
    // The weak spot is chosen once and kept for the whole flight; Steer aims at the target's
    // centre when there is none.
    if (const Entity* aimed = target.Get(); aimed && aimed->HasWeakSpotAlive())
        targetWeakspot = aimed->GetRandomWeakspot();
    co_await engine::Seconds(activeDelay);
    isActive = true;
    // The missile may have ended during the wait, or may not have started yet; `isAlive` is false
    // in both cases.
    if (isAlive && ShouldExplode()) Explode();
}

void Missile::OnStart() {
    targetLayer = Manager::layerGround | Manager::GetEnemyLayer(client.Get()) | Manager::layerObstacle;
    isAlive = true;
    if (engine::AudioSource* shot = audShot.Get()) shot->Play();
    StartRoutine(LifeTime());
    StartRoutine(CheckRoutine());
}

engine::Routine Missile::LifeTime() {
    co_await engine::Seconds(kLifeTime);
    Destroy();
}

engine::Routine Missile::CheckRoutine() {
    for (;;) {
        // Height is sampled every 0.1 seconds rather than every frame, so at speed 120 a missile
        // can travel about 12 units more before the flag is set.
        hasPassedGround = t->Position().y < 0.f;
        if (!hasLockedOn) CheckLockOn();
        co_await engine::Seconds(kCheckInterval);
    }
}

void Missile::CheckLockOn() {
    const Entity* aimed = target.Get();
    if (!aimed || !aimed->t) return;
    const glm::vec3 to = aimed->t->Position() - t->Position();
    if (!(engine::math::Angle(to, t->Forward()) < 1.f)) return;
    // Lining up happens once, as CheckRoutine stops asking after this. Unless tracking is kept,
    // the turn rate then drops, for example from 2 to 0.0525 radians per second, about 3 degrees,
    // so a target moving sideways can slip out of line.
    hasLockedOn = true;
    if (!keepTrackingOnceLockedOn) rotSpeed = kLockedOnRotSpeed;
}

void Missile::OnUpdate() {
    if (!isAlive) return;
    if (ShouldExplode()) {
        Explode();
        return;
    }
    const float dt = engine::Clock::DeltaTime();
    // A falling missile keeps its launch heading for the forward push because Fall turns the node
    // along the arc; pushing along the nose would add the fall a second time.
    const glm::vec3 heading = trackTarget ? t->Forward() : initialForward;
    t->SetPosition(t->Position() + heading * static_cast<float>(speed) * dt);
    if (trackTarget) {
        const Entity* aimed = target.Get();
        // Steer uses the target without a null check, so this test has to stay in front of it.
        if (isActive && aimed && aimed->isAlive) Steer(dt);
    } else {
        Fall(dt);
    }
}

void Missile::Steer(float dt) {
    const Entity* aimed = target.Get();
    const Weakspot* spot = targetWeakspot.Get();
    const glm::vec3 aim = spot && spot->t ? spot->t->Position() : aimed->CenterPosition();
    const glm::vec3 forward = t->Forward();
    const glm::vec3 turned = engine::math::RotateTowards(forward, aim - t->Position(), dt * rotSpeed, 0.f);
    if (glm::dot(turned, turned) > 0.f) t->SetRotation(engine::math::LookRotation(turned));
}

void Missile::Fall(float dt) {
    // The fall speed grows before it is applied: from rest, half a second at 40 units per second
    // squared gives 20 units per second.
    gravity += dt * kGravity;
    glm::vec3 p = t->Position();
    p.y -= gravity * dt;
    t->SetPosition(p);
    // `lastPos` dates from before this frame's forward push, so the difference holds both push and
    // fall, and the nose follows the true path.
    movingDirection = p - lastPos;
    // A paused frame moves nothing, and a zero direction has no rotation to look along.
    if (glm::dot(movingDirection, movingDirection) > 1e-12f)
        t->SetRotation(engine::math::LookRotation(movingDirection));
    lastPos = p;
}

bool Missile::ShouldExplode() {
    return RaycastHit() || hasPassedGround;
}

// The ray is centred on the missile: with a range of 4 it runs from 2 units behind to 2 ahead. At
// speed 120 and 60 frames per second a step is 2 units, so the rear half covers the ground just
// crossed.
bool Missile::RaycastHit() {
    const Entity* launcher = client.Get();
    // Once the launcher is gone the ray reports nothing, and only the ground or the lifetime ends
    // the flight.
    if (!launcher) return false;
    const glm::vec3 forward = t->Forward();
    const float range = static_cast<float>(rayCheckRange);
    const engine::RayHit hit =
        Manager::Raycast(t->Position() - forward * range / 2.f, forward, range, targetLayer);
    if (!hit) return false;
    return !launcher->IsColliderSame(engine::Physics::ColliderOf(hit));
}

void Missile::AntiExplode() {
    // Has to be set first, since Explode reads it to decide whether to deal damage.
    isAntied = true;
    Explode();
}

void Missile::Explode() {
    // A missile blows up once: a turret may still hold one that hit something this frame.
    if (!isAlive) return;
    // Cleared before any damage is dealt, so that nothing the damage sets off can explode this
    // missile again.
    isAlive = false;
    const glm::vec3 at = t->Position();
    if (PoolManager* pools = Manager::pool.Get()) pools->Get(explosion).Spawn(at, engine::math::Identity());
    if (!isAntied) {
        Entity* launcher = client.Get();
        Entity* aimed = target.Get();
        const Manager* m = Manager::m.Get();
        const bool isPlayers = launcher && m && launcher == m->user.Get();
        const auto dealt = static_cast<float>(damage);
        if (isPlayers) {
            const DamageSourceScope missiles(DamageSource::Missiles);
            // Wherever it went off: a hit on the ground short of the target still counts.
            if (aimed) aimed->Damaged(launcher, dealt, glm::vec3(0.f), glm::vec3(0.f), at, false);
            // The direct hit may have removed either unit, so both references are read again
            // before the splash.
            launcher = client.Get();
            aimed = target.Get();
            if (launcher) launcher->SplashDamage(aimed, dealt, radius, at, true, aimed);
            if (!Manager::hasScreenshot) Manager::TakeScreenshotRandom(true);
        } else if (launcher) {
            launcher->SplashDamage(aimed, dealt, radius, at, true, nullptr);
        }
    }
    if (const Manager* m = Manager::m.Get())
        if (ThirdPersonCamera* camera = m->thirdPersonCamera.Get()) camera->SetSplashShake(at, 100, 1);
    Destroy();
}

void Missile::Destroy() {
    if (isRemoved) return;
    isRemoved = true;
    // The slot first: once the object is gone it can no longer be found there.
    if (Manager* m = Manager::m.Get()) m->RemoveMissile(this);
    engine::World::Destroy(&GetObject());
    if (hasClient && clientFaction != Faction::Military)
        if (TIEntity* marker = indicator.Get()) marker->Set(false);
}

} // namespace game
