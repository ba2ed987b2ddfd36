#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"

namespace engine {
class AudioClip;
class ClipPlayer;
class FieldReader;
} // namespace engine

namespace game {

class Entity;
class PoolDeactivateIn;

// The artillery beetle. It climbs out like the common creature but never bites: while its target is
// nearer than 150 units or not in front of it, it backs away turning to face it; once the target is
// far enough and straight ahead, it deploys, lobs one shell and packs up again.
class Scarab : public engine::Component {
public:
    using ProcessBehavior = void (Scarab::*)();

    static constexpr float kInitialMoveTime = 1.65f;
    static constexpr int kAttackRange = 150;
    // The shell's elevation at launch, degrees.
    static constexpr float kLaunchAngle = 35.f;

    Scarab();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();

    // ---- Hooks installed into the Entity ----
    void OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint);
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();

    // ---- Operations ----
    void GetOriginal();
    void SetOriginal();
    void SetSize();
    void SetMoveSpeed(int min, int max);
    engine::Routine Heavylifting();
    // Whether the target, flat, is beyond the attack range and within 8 degrees of the heading.
    bool IsGroundZeroClear() const;
    engine::Routine Shoot();
    void CrawlRotate();

    // ---- States ----
    void Crawl();
    void OnIdleEnter();
    void Idle();
    void OnChaseEnter();
    void Chase();
    void OnMoveBackEnter();
    void MoveBack();
    void OnGetReadyEnter();
    void GetReady();
    void OnAttackEnter();
    void Attack();
    void OnGetOutEnter();
    void GetOut();
    void OnDamageEnter(glm::vec3 point);
    void Damage();
    void Die();
    void OnDisappearEnter();
    void Disappear();

    // ---- Template values ----
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    engine::ListVector<engine::AudioClip*> sfDie;
    float customSize = 1.f;
    engine::Ref<PoolDeactivateIn> pool;
    int rotSpeed = 90;
    // The muzzle: the shell leaves from it, with its rotation.
    engine::Ref<engine::Node> shootPoint;

    // ---- Own state ----
    engine::Node* t = nullptr;
    ProcessBehavior processBehavior = nullptr;
    // Deployed: set on entering GetReady, cleared on entering Idle.
    bool isSieged = false;
    // The fire flag, written only by the re-targeting routine.
    bool isGroundzeroOccupied = false;
    float initialMoveTime = kInitialMoveTime;
    int attackRange = 0;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    float dieTime = 0.f;
    float disappearTime = 0.f;
    float getbackDelay = 0.f;
    glm::vec3 crawlCenter{0.f};
    float lastCrawlAngle = 0.f;

    static void ReadFields(Scarab& c, engine::FieldReader& f);

private:
    void CrossFade(const char* clip, float duration = 0.3f);
    bool IsAnyClipPlaying() const;
};

} // namespace game
