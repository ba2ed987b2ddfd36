#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class Entity;
class PoolDeactivateIn;

// The pirate ships that circle their target in the air: they fly for a point beside and above it
// while their nose stays on it, fire missiles from their launch points on a timer, and cannot be
// hurt in the body while a weak spot lives. Once the last one is gone the wreck spins down and bursts
// on the ground, or at once when the last hit was a heavy one.
//
// The gunship (UF_Battleship, see UF_Battleship.h) fires one missile every 4 to 11 s and flies high
// and wide; the bomber (UF_Bomber) passes low over its target, fires salvos as its template says, and
// its wreck bursts heavier, shakes the camera and is heard going down. Both are this one class made
// with the kind's values (`Kind::kIsBomber`); neither derives from the other. The bomber's three
// template fields (`audDestroy`, `missileRandDelay`, `missileCount`) are read only for bombers; a
// gunship keeps their defaults, which are its own fixed values.
template <class Kind> class PirateShip : public engine::Component {
public:
    using ProcessBehavior = void (PirateShip::*)();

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
    // The bomber's crash.
    engine::Ref<engine::AudioSource> audDestroy;
    // Read from data into recycled memory: a ship made in mid-wave costs no heap call for it.
    engine::ListVector<engine::Ref<engine::Node>> missilePoint;
    // Whole seconds, the upper bound excluded.
    std::array<int, 2> missileRandDelay{4, 12};
    int missileCount = 1;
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

struct GunshipValues {
    static constexpr bool kIsBomber = false;
};
struct BomberValues {
    static constexpr bool kIsBomber = true;
};

} // namespace game
