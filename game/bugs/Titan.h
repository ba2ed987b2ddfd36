#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"

namespace engine {
class AudioClip;
class AudioSource;
class ClipPlayer;
class FieldReader;
} // namespace engine

namespace game {

class Entity;
class PoolDeactivateIn;

// The giant: six times its template's size, it rises slowly out of the ground and crawls after its
// target with its root held below the ground, faster the longer it lives, slamming the target every
// 2.2 s in range. Only its weak spots can kill it; its body stays where it dies.
class Titan : public engine::Component {
public:
    using ProcessBehavior = void (Titan::*)();

    static constexpr float kSizeFactor = 6.f;
    // The height its root rises to, and how fast, units per second.
    static constexpr int kCrawlPoint = -10;
    static constexpr float kRiseSpeed = 5.85f;
    // Seconds from the attack's start to the blow.
    static constexpr float kBlowTime = 2.2f;

    Titan();

    void OnCreate() override;
    void OnUpdate() override;

    void Init();

    // ---- Hooks installed into the Entity ----
    void OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint);
    // Hits cause no reaction.
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();

    // ---- Operations ----
    void GetOriginal();
    void SetOriginal();
    void SetSize();
    void SetAnimSpeedNormal();
    void SetMoveSpeed(int min, int max);
    engine::Routine Heavylifting();
    void DamageTarget();

    // ---- States ----
    void Crawl();
    void OnIdleEnter();
    void Idle();
    void OnChaseEnter();
    void Chase();
    void OnAttackEnter();
    void Attack();
    void Die();

    // ---- Template values ----
    engine::Ref<engine::ClipPlayer> ani;
    std::array<int, 2> murmurInterval{6, 12};
    engine::ListVector<engine::AudioClip*> sfMurmur;
    engine::ListVector<engine::AudioClip*> sfDie;
    // Its roars and death cry carry far on a source of their own.
    engine::Ref<engine::AudioSource> audFar;
    engine::Ref<PoolDeactivateIn> pool;
    int rotSpeed = 20;

    // ---- Own state ----
    engine::Ref<Entity> entity;
    engine::Node* t = nullptr;
    ProcessBehavior processBehavior = nullptr;
    float initialWalkSpeed = 1.f;
    // The pace routine's next pace, percent of the base speed; it grows without limit.
    int moveSpeedIncreased = 10;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    int crawlPoint = kCrawlPoint;
    float threatDelay = 0.f;

    static void ReadFields(Titan& c, engine::FieldReader& f);

private:
    bool IsAnyClipPlaying() const;
};

} // namespace game
