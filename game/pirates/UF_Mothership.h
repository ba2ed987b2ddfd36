#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/pools/Pool.h"

namespace game {

class Entity;
class PoolDeactivateIn;

// The pirate mothership: a huge carrier that takes position high above the field, materialises
// slowly, releases a wave of gunships that grows with the level, waits until nothing but motherships
// is left and then dissolves and leaves. It fires nothing. Shot down, it dives and vanishes on impact.
//
// The scene's manager lists the motherships at work (Manager::mothership); each one leaves the list
// when it leaves the field, whichever way.
class UF_Mothership : public engine::Component {
public:
    using ProcessBehavior = void (UF_Mothership::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();
    void SetShaderSliceAmount(float amount);
    float GetShaderSliceAmount();
    bool IsVisible() const { return burnTime < 1.f; }
    engine::Routine Heavylifting();
    engine::Routine Spawn();
    // The number of gunships a release holds at this level.
    static int ReleaseCount(int levelNumber);
    static Pool GetRandomBattleShipPool();
    // Motherships of the scene's list that still fly (alive and there).
    static int LiveMotherships();
    void OnAppearEnter();
    void Appear();
    void OnIdleEnter();
    void Idle();
    void OnFleeEnter();
    void Flee();
    // Not used by the ship itself; scene data may bind it.
    void OnDisappearEnter();
    void Disappear();
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();
    void Die();
    void Destroy();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    ProcessBehavior processBehavior = nullptr;
    // Where the gunships are released.
    engine::Ref<engine::Node> spawn;
    float fallSpd = 0.f;
    // Radians per second.
    int rotSpeed = 1;
    engine::Ref<PoolDeactivateIn> pool;
    glm::vec3 crashPoint{0.f};
    // 1 shows nothing, 0 or below the whole ship.
    float burnTime = 1.f;
    float appearTime = 0.f;
    float appearDelay = 0.f;
    bool hasStartedSpawn = false;
    bool isHeavyDamaged = false;
};

} // namespace game
