#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class Entity;
class PoolDeactivateIn;

// The pirate gunship: it circles its target at a fly point beside and above it, nose always on the
// target, and fires one missile from its launch points every few seconds. Its body cannot be hurt
// while a weak spot lives; once the last one is gone the wreck spins down and bursts on the ground, or
// at once when the last hit was a heavy one.
//
// Every gunship kind (UF_Battleship16, 4, 8 and 11) is this class on its own template.
class UF_Battleship : public engine::Component {
public:
    using ProcessBehavior = void (UF_Battleship::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();
    engine::Routine Heavylifting();
    void SetRandomFlyPoint();
    void SetMissileDelay();
    void ShootMissile();
    engine::Routine ShootMissileSequenced();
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
    std::vector<engine::Ref<engine::Node>> missilePoint;
    int missilePointIndex = 0;
    float missileTime = 0.f;
    float missileDelay = 0.f;
    float fallSpd = 0.f;
    // Radians per second.
    int rotSpeed = 1;
    engine::Ref<PoolDeactivateIn> pool;
    glm::vec3 crashPoint{0.f};
    // Degrees per second.
    float fallRot = 0.f;
    glm::vec3 flyPoint{0.f};
    int mass = 1;
    glm::vec3 chaseDirection{0.f};
    bool isHeavyDamaged = false;
};

} // namespace game
