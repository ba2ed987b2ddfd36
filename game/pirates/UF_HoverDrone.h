#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"

namespace game {

class Entity;
class PoolDeactivateIn;

// The hover drone: a small flyer that hops from one attack point to the next a few dozen units
// around its target, keeps its gun body on the target, climbs over what lies ahead of it and fires one
// missile at a time. It always flies along its hull; it steers by turning the hull. Every hit marks it,
// so when its hit points run out it bursts where it is.
class UF_HoverDrone : public engine::Component {
public:
    using ProcessBehavior = void (UF_HoverDrone::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();
    engine::Routine Heavylifting();
    engine::Routine SetRandomAttackOffset();
    void SetAttackOffset();
    engine::Routine CheckObstacle();
    // One pass of the obstacle check.
    void CheckObstacleOnce();
    void SetMissileDelay();
    void ShootMissile();
    engine::Routine ShootMissileSequenced();
    // Not used by the drone itself; scene data may bind it.
    bool IsGoodToShoot() const;
    bool IsFacingTarget() const;
    void OnIdleEnter();
    void Idle();
    void OnChaseEnter();
    void Chase();
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();
    void Die();
    void Destroy();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    ProcessBehavior processBehavior = nullptr;
    // Read from data into recycled memory: a ship made in mid-wave costs no heap call for it.
    engine::ListVector<engine::Ref<engine::Node>> missilePoint;
    int missilePointIndex = 0;
    float missileTime = 0.f;
    float missileDelay = 0.f;
    float fallSpd = 0.f;
    // Radians per second, hull and body alike.
    int rotSpeed = 2;
    engine::Ref<PoolDeactivateIn> pool;
    glm::vec3 crashPoint{0.f};
    engine::Ref<engine::Node> body;
    int obstacleHeight = 0;
    engine::RayHit obstacleHit;
    bool forceSoar = false;
    int yOffset = 3;
    // A world position.
    glm::vec3 attackOffset{0.f};
    bool isHeavyDamaged = false;
};

} // namespace game
