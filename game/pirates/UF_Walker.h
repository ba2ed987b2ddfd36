#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class ClipPlayer;
}

namespace game {

class Entity;
class PoolDeactivateIn;

// The pirate walker: a legged machine whose legs (the root) turn toward where it walks while its
// torso turns on its own toward the target. It keeps its distance like the ground vehicles (chase,
// strafe, back off), walking straight to its points, and a template may let it jump now and then. It
// fires missile salvos and bursts at once when its hit points run out. It never turns its legs more
// than 91 degrees away from its torso: walking away from its target it walks backwards.
//
// Every walker kind (UF_Walker21, 16 and 28) is this class on its own template.
class UF_Walker : public engine::Component {
public:
    using ProcessBehavior = void (UF_Walker::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    void Init();
    void SetMissileDelay();
    void ResetJumpDelay();
    void ShootMissile();
    engine::Routine ShootMissileSequenced();
    engine::Routine Heavylifting();
    void ResetStrafeDirDelay();
    void ResetStrafeAngle();
    void ResetStrafeDir();
    bool IsStrafeLeft() const { return strafeDir == 1; }
    bool IsStrafeRight() const { return strafeDir == 2; }
    bool IsStrafeStill() const { return strafeDir == 0; }
    // Not used by the walker itself; scene data may bind them.
    void OnStrafeMoveAway();
    bool IsGoodToShootGun() const;
    bool IsFacingTarget() const;
    void JumpChance();
    void LowerBodyUpdate();
    void UpperBodyUpdate();

    void OnIdleEnter();
    void Idle();
    void OnChaseEnter();
    void Chase();
    void OnStrafeEnter();
    void Strafe();
    void OnMoveBackEnter();
    void MoveBack();
    void OnJumpEnter();
    void Jump();
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();
    void Die();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    ProcessBehavior processBehavior = nullptr;
    engine::Ref<engine::ClipPlayer> ani;
    std::string aniIdleName = "Idle";
    std::string aniWalkName = "Walk";
    // Read from data into recycled memory: a ship made in mid-wave costs no heap call for it.
    engine::ListVector<engine::Ref<engine::Node>> missilePoint;
    int missileCount = 1;
    int missilePointIndex = 0;
    float missileTime = 0.f;
    float missileDelay = 0.f;
    engine::Ref<engine::Node> torso;
    // Degrees per second; the legs turn at twice this.
    int turretSpd = 60;
    glm::quat lastTorsoRot{1.f, 0.f, 0.f, 0.f};
    // Pitch, yaw and roll in degrees, after aiming.
    glm::vec3 torsoRev{0.f};
    engine::Ref<PoolDeactivateIn> pool;
    float strafeDirTime = 0.f;
    float strafeDirDelay = 0.f;
    int strafeDir = 0;
    int strafeAngle = 0;
    bool canJump = false;
    float jumpTime = 0.f;
    float jumpDelay = 0.f;
    // Vertical speed during a jump, positive up.
    float gravity = 0.f;

private:
    void PlayClip(const std::string& clip);
    void WalkToward(glm::vec3 point);
};

} // namespace game
