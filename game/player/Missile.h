#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/manager/LayerMask.h"
#include "game/core/pools/Pool.h"
#include "game/core/units/Faction.h"

namespace engine {
class AudioSource;
class Node;
class Object;
} // namespace engine

namespace game {

class Entity;
class TIEntity;
class Weakspot;

// A missile in flight: made from its template (never pooled), handed its target and launcher, it
// homes on the target along its own nose or falls in a ballistic arc, and blows up when its short ray
// meets something or it sinks below height 0. It is never reused.
class Missile : public engine::Component {
public:
    // Seconds of flight before it vanishes unexploded.
    static constexpr float kLifeTime = 20.f;
    static constexpr float kCheckInterval = 0.1f;
    // The turn rate of a dodgeable missile once it has lined up, radians per second.
    static constexpr float kLockedOnRotSpeed = 0.0525f;
    // Fall acceleration of a ballistic missile, units per second squared.
    static constexpr float kGravity = 40.f;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    // Hands a freshly made missile its target and launcher. `keepTrackingOnceLockedOn` keeps it homing
    // after it has lined up; it arms after `activeDelay` seconds; its hit ray is `rayCheckRange` long.
    void Init(Entity* newTarget, Entity* launcher, bool keepTrackingOnceLockedOn, float activeDelay,
              int rayCheckRange);
    // A turret's defuse: the blast goes off with its effect and shake, but hurts nobody.
    void AntiExplode();
    void Explode();
    // Gone without a blast; also the end of every explosion.
    void Destroy();
    // The hit ray found something other than the launcher, or the missile is below the ground.
    bool ShouldExplode();
    bool RaycastHit();

    // ---- Template values ----
    // Units per second.
    int speed = 120;
    // Radians per second while homing.
    float rotSpeed = 2.f;
    int damage = 20;
    int radius = 6;
    Pool explosion = Pool::MissileExplosion;
    // Homing along its nose; otherwise it flies its launch direction and falls.
    bool trackTarget = true;
    engine::Ref<engine::AudioSource> audShot;
    // The two looks: the tank's own missiles and everyone else's, so a player tells them apart at a
    // glance. One of them is shown at Init, by the launcher's side.
    engine::Ref<engine::Object> lookMilitary;
    engine::Ref<engine::Object> lookEnemy;

    // ---- State ----
    // The missile's root node.
    engine::Node* t = nullptr;
    // The launcher.
    engine::Ref<Entity> client;
    engine::Ref<Entity> target;
    bool isAlive = false;
    // Armed: only an armed missile homes.
    bool isActive = false;
    bool keepTrackingOnceLockedOn = false;
    bool hasLockedOn = false;
    // An anti-missile turret has claimed it; never cleared.
    bool isBeingLockedOn = false;
    // Defused: the blast deals no damage.
    bool isAntied = false;
    float activeDelay = 0.f;
    int rayCheckRange = 4;
    LayerMask targetLayer;
    engine::Ref<Weakspot> targetWeakspot;
    glm::vec3 initialForward{0.f, 0.f, 1.f};
    // The fall speed of a ballistic missile.
    float gravity = 0.f;
    glm::vec3 lastPos{0.f};
    glm::vec3 movingDirection{0.f};
    bool hasPassedGround = false;
    engine::Ref<TIEntity> indicator;
    // The launcher's side, kept from Init: the launcher may be gone by the time the missile ends.
    Faction clientFaction = Faction::Military;
    bool hasClient = false;

private:
    engine::Routine InitRoutine();
    engine::Routine LifeTime();
    engine::Routine CheckRoutine();
    void CheckLockOn();
    void Steer(float dt);
    void Fall(float dt);
    bool isRemoved = false;
};

} // namespace game
