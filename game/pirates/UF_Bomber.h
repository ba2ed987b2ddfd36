#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class Entity;
class PoolDeactivateIn;

// The pirate bomber: the gunship's flight and fall, but it passes low over its target and lays
// salvos of several missiles; its wreck bursts with a heavier blast, shakes the camera and is heard
// going down. It dies only when its last weak spot is gone.
//
// Every bomber kind (UF_Bomber21, 8 and 17) is this class on its own template.
class UF_Bomber : public engine::Component {
public:
    using ProcessBehavior = void (UF_Bomber::*)();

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
    engine::Ref<engine::AudioSource> audDestroy;
    std::vector<engine::Ref<engine::Node>> missilePoint;
    // Whole seconds, the upper bound excluded.
    std::array<int, 2> missileRandDelay{4, 12};
    int missileCount = 1;
    int missilePointIndex = 0;
    float missileTime = 0.f;
    float missileDelay = 0.f;
    float fallSpd = 0.f;
    int rotSpeed = 1;
    engine::Ref<PoolDeactivateIn> pool;
    glm::vec3 crashPoint{0.f};
    float fallRot = 0.f;
    glm::vec3 flyPoint{0.f};
    int mass = 1;
    glm::vec3 chaseDirection{0.f};
    bool isHeavyDamaged = false;
};

} // namespace game
