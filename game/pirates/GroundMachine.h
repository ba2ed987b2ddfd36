#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class Entity;
class MonoWheel_Actions;
class PoolDeactivateIn;

// The pirates that fight on the ground: wait, chase the target until it is in range, circle it on a
// slanted course (the strafe) and back off when it comes too close, firing missile salvos on a timer,
// and burst at once when their hit points run out.
//
// The wheeled tank (UF_Vehicle, see UF_Vehicle.h) turns a turret and spins its wheels; the monowheel
// (UF_MonoWheel) drives its animation through MonoWheel_Actions and fires only while it stands. Both
// are this one state machine, made with the kind's values (`Kind::kIsMonoWheel`); neither derives
// from the other. The vehicle's turret and wheel fields stay empty on a monowheel, its action on a
// vehicle.
template <class Kind> class GroundMachine : public engine::Component {
public:
    using ProcessBehavior = void (GroundMachine::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();
    void SetMissileDelay();
    void ShootMissile();
    engine::Routine ShootMissileSequenced();
    engine::Routine Heavylifting();
    // The vehicle's turret, toward the target's centre.
    void Track();
    void Accel();
    void RotateWheel(float speed);
    void ResetStrafeDirDelay();
    void ResetStrafeAngle();
    void ResetStrafeDir();
    bool IsStrafeLeft() const { return strafeDir == 1; }
    bool IsStrafeRight() const { return strafeDir == 2; }
    bool IsStrafeStill() const { return strafeDir == 0; }
    // Not used by the machines themselves; scene data may bind them.
    void OnStrafeMoveAway();
    bool IsGoodToShootShell() const;
    bool IsFacingTarget() const;

    void OnIdleEnter();
    void Idle();
    void OnChaseEnter();
    void Chase();
    void OnStrafeEnter();
    void Strafe();
    void OnMoveBackEnter();
    void MoveBack();
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();
    void Die();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    ProcessBehavior processBehavior = nullptr;
    // The monowheel's companion.
    engine::Ref<MonoWheel_Actions> action;
    // Whole seconds, the upper bound excluded.
    std::array<int, 2> missleRandomDelay{4, 12};
    int missileCount = 1;
    // Read from data into recycled memory: a ship made in mid-wave costs no heap call for it.
    engine::ListVector<engine::Ref<engine::Node>> missilePoint;
    int missilePointIndex = 0;
    float missileTime = 0.f;
    float missileDelay = 0.f;
    engine::Ref<PoolDeactivateIn> pool;
    float strafeDirTime = 0.f;
    float strafeDirDelay = 0.f;
    // 0 stand, 1 turn by plus strafeAngle, 2 by minus strafeAngle.
    int strafeDir = 0;
    // Degrees.
    int strafeAngle = 0;
    // The vehicle's turret.
    engine::Ref<engine::Node> head;
    // Degrees per second.
    float rotSpeed = 60.f;
    float turretSpd = 3.f;
    engine::ListVector<engine::Ref<engine::Node>> wheel;
    // Degrees per second.
    float wheelSpeed = 360.f;

private:
    // Turns toward `point`, heads that way and does the kind's ground and wheel steps.
    void DriveToward(glm::vec3 point);
    // The kind's ground steps without steering: the vehicle aligns and probes, the monowheel probes
    // and rolls.
    void GroundSteps(float wheelSign);
    void StandFacingTarget();
};

struct VehicleValues {
    static constexpr bool kIsMonoWheel = false;
};
struct MonoWheelValues {
    static constexpr bool kIsMonoWheel = true;
};

} // namespace game
