#pragma once

#include <array>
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
class PoolDeactivateIn;

// How the idle clip's speed is set with the normal clip speeds.
enum class IdleClipSpeed {
    WalkSpeed, // the idle clip runs at the walk clip's base speed
    One,       // at speed 1
    Unset,     // left as it is, at the clip's own speed
};

// The common creature: it climbs out of a burrow hole, wanders towards the tank on a zig-zag course,
// charges, bites, now and then stops to threaten, flinches when hit and bursts apart when killed.
//
// Every kind of this family is its own component class with the same fields, operations and state
// machine, made from this template with the kind's values (`Kind`, see Pawn.h): the clip names, the
// walk clip's base speed, how the idle clip is sped, when the bite lands and how fast the re-pacing
// may go. No kind derives from another. Each sits beside the creature's Entity on the kind's pooled
// template, after it.
//
// The state is one stored step, `processBehavior`; each state's entry operation (OnChaseEnter for
// Chase) stores its step and sets it up, and the frame step calls it. When several entries run within
// one call, the last one stands.
template <class Kind> class CreatureTemplate : public engine::Component {
public:
    using ProcessBehavior = void (CreatureTemplate::*)();

    CreatureTemplate();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    // The activation set-up, once per spawn.
    void Init();

    // ---- Hooks installed into the Entity ----
    // Called by the burrow spawner right after it took the creature from its pool below the hole.
    void OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint);
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();

    // ---- Operations ----
    void GetOriginal();
    void SetOriginal();
    void SetSize();
    void SetAnimSpeedNormal();
    void Reset();
    void ResetHesitateDir();
    // A whole pace from min to max - 1 percent, on the speed and the walk clip.
    void SetMoveSpeed(int min, int max);
    engine::Routine Murmur();
    engine::Routine Heavylifting();
    // Enters Threaten when the threat timer has run out.
    bool ThreatChance();
    void ThreatenAnim(std::string_view clip);
    // The bite.
    void DamageTarget();
    void CrawlRotate();

    // ---- States ----
    void Crawl();
    void OnIdleEnter();
    void Idle();
    void OnHesitateEnter();
    void Hesitate();
    void OnChaseEnter();
    void Chase();
    void OnThreatenEnter();
    void Threaten();
    void OnAttackEnter();
    void Attack();
    void OnDamagedEnter();
    void Damaged();
    void Die();
    void OnDisappearEnter();
    void Disappear();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    // The unit component on the same object; looked up when the data names none.
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    ProcessBehavior processBehavior = nullptr;
    // Seconds between ambient sounds: a whole number from [0] to [1] - 1.
    std::array<int, 2> murmurInterval{4, 9};
    std::vector<engine::AudioClip*> sfMurmur;
    std::vector<engine::AudioClip*> sfDie;
    std::vector<engine::AudioClip*> sfAttack;
    // The walk clip's speed at a pace of 100 %.
    float initialWalkSpeed = 2.f;
    float customSize = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    float dieTime = 0.f;
    float disappearTime = 0.f;
    engine::Ref<PoolDeactivateIn> pool;
    float hesitateTime = 0.f;
    float hesitateDelay = 0.f;
    float hesitateDirTime = 0.f;
    float hesitateDirDelay = 0.f;
    // True turns the walk to the right of the target (clockwise seen from above).
    bool hesitateDir = false;
    bool canGetHesitateAngle = false;
    int hesitateAngle = 0;
    float threatTime = 0.f;
    float threatDelay = 0.f;
    float fleeTime = 0.f;
    float fleeDelay = 0.f;
    glm::vec3 fleeDest{0.f};
    // The tilt measured at the previous climb-out frame; 0 means none yet.
    float lastCrawlAngle = 0.f;

    static void ReadFields(CreatureTemplate& c, engine::FieldReader& f);

private:
    static float Now();
    void PlayRandom(const std::vector<engine::AudioClip*>& clips);
    void PlayClip(std::string_view clip);
    bool IsAnyClipPlaying() const;
    glm::vec3 TargetPosition() const;
};

} // namespace game
