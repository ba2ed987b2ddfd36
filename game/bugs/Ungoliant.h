#pragma once

#include <array>
#include <string>
#include <string_view>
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
class HostSpawn;
class PoolDeactivateIn;

// The giant breeding host. It lives mostly underground: it rises in one of three poses, roars or
// hides again, tunnels to a point near its target, bursts up to bite there and either rises again or
// keeps tunnelling, while its host spawner sends out waves. Its body cannot die while a weak spot
// lives; once the last one is gone, its next rise is its last.
class Ungoliant : public engine::Component {
public:
    using ProcessBehavior = void (Ungoliant::*)();

    // The pose it rises in; the member name is appended to the rise, hide and threat clip names.
    enum class RiseType { High = 0, Middle = 1, Low = 2, Total = 3 };
    static const char* RiseTypeName(RiseType type);

    // Seconds after an attack clip starts at which the bite lands.
    static constexpr float kBiteDelay = 0.4f;
    // Within this flat distance of its goal it bursts up to bite.
    static constexpr float kAttackReach = 30.f;

    Ungoliant();

    void OnCreate() override;
    void OnActivate() override;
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
    void Reset();
    engine::Routine Heavylifting();
    void SetRise();
    void ProceedFromUnderground();
    bool IsTargetPointInRange() const;
    void DamageTarget();

    // ---- States ----
    void Crawl();
    void OnIdleEnter();
    void Idle();
    void OnThreatenEnter();
    void Threaten();
    void OnHideEnter();
    void Hide();
    void OnChaseEnter();
    void Chase();
    void OnAttackEnter();
    void Attack();
    void Die();

    // ---- Template values ----
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    std::array<int, 2> murmurInterval{5, 10};
    engine::ListVector<engine::AudioClip*> sfMurmur;
    engine::ListVector<engine::AudioClip*> sfDie;
    engine::ListVector<engine::AudioClip*> sfAttack;
    // Every clip of this creature plays at this speed.
    float totalAnimSpeed = 1.f;
    float customSize = 1.f;
    int rotSpeed = 80;
    engine::Ref<PoolDeactivateIn> pool;
    engine::Ref<HostSpawn> hostSpawn;

    // ---- Own state ----
    engine::Node* t = nullptr;
    ProcessBehavior processBehavior = nullptr;
    float initialWalkSpeed = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    bool isAboveGround = false;
    int riseNum = 0;
    std::string riseType = "High";
    // Threat attempts in a row; every second one hides instead.
    int threatCount = 0;
    glm::vec3 randomTargetPointVector{0.f};
    glm::vec3 randomTargetPoint{0.f};
    float hesitateDelay = 0.f;
    float hesitateDirDelay = 0.f;
    int hesitateAngle = 0;
    bool hesitateDir = false;
    float threatDelay = 0.f;
    float dieTime = 0.f;
    // When the current attack clip began, for its bite.
    float attackTime = 0.f;
    bool hasBitten = false;

    static void ReadFields(Ungoliant& c, engine::FieldReader& f);

private:
    void PlayClip(std::string_view clip);
    bool IsAnyClipPlaying() const;
    // Above the ground it can be aimed at; tunnelling it cannot.
    void SetAboveGround(bool flag);
};

} // namespace game
