#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/ClipId.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"

namespace engine {
class AudioClip;
class Component;
class ClipPlayer;
class FieldReader;
} // namespace engine

namespace game {

class Entity;
class PivotPose;
class PoolDeactivateIn;

// How the idle clip's speed is set with the normal clip speeds.
enum class IdleClipSpeed {
    WalkSpeed, // the idle clip runs at the walk clip's base speed
    One,       // at speed 1
    Unset,     // left as it is, at the clip's own speed
};

// The rules in which the kinds of the family part from the common creature. Each kind's values
// derive from this and override what differs; the defaults are the common creature's.
struct CreatureRules {
    // Rises to a hover height after the climb-out and never touches the ground again.
    static constexpr bool kFlies = false;
    // Tracked on the side warning, blows itself up at its target and whenever it dies, and may flee
    // after a flinch.
    static constexpr bool kExplodes = false;
    // Ringed on the radar and tracked on the side warning; walks straight in after the climb-out,
    // never threatens, has no burst parts and sinks into the ground after death.
    static constexpr bool kIsHeavy = false;
    // Degrees of forward pitch over the rim per unit of speed and second.
    static constexpr float kCrawlPitch = 25.f;
    // How many numbered attack and flinch clips there are ("atack" 1 to n); 0: the plain name.
    static constexpr int kAttackClipCount = 0;
    static constexpr int kFlinchClipCount = 0;
    // The flinch clip's speed, in hundredths: from the first up to the second, excluded.
    static constexpr int kFlinchSpeedMin = 350;
    static constexpr int kFlinchSpeedMax = 400;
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
    // The Bomber's run after a flinch.
    void OnFleeEnter();
    void Flee();
    // The Fly's climb to its hover height, and the redraw of that height.
    void OnRiseEnter();
    void Rise();
    void ProcessFloatAbove();
    // The Tanker's walk straight at the tank after its climb-out.
    void OnApproachEnter();
    void Approach();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    // The unit component on the same object; looked up when the data names none.
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    // The walk, played nearly every frame, found once.
    engine::ClipId walkClip;
    ProcessBehavior processBehavior = nullptr;
    // Seconds between ambient sounds: a whole number from [0] to [1] - 1.
    std::array<int, 2> murmurInterval{4, 9};
    engine::ListVector<engine::AudioClip*> sfMurmur;
    engine::ListVector<engine::AudioClip*> sfDie;
    engine::ListVector<engine::AudioClip*> sfAttack;
    // The walk clip's speed at a pace of 100 %.
    float initialWalkSpeed = 2.f;
    float customSize = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    // The Fly's hover height as a vector straight up, when it was drawn and how long until the next.
    glm::vec3 floatHeight{0.f};
    float floatStartTime = 0.f;
    float floatIntervalTime = 0.f;
    float dieTime = 0.f;
    float disappearTime = 0.f;
    engine::Ref<PoolDeactivateIn> pool;
    // The Fly's rise: when it began and the height it had to climb.
    float startTime = 0.f;
    float journeyLength = 0.f;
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
    // The kind's clips, checked against its template when the data loads.
    static std::string CheckClips(const CreatureTemplate& c, const std::vector<const engine::Component*>& siblings);
    // Registers the kind under its name, with its clip check.
    static bool Register(const char* name);

private:
    static float Now();
    void PlayRandom(const engine::ListVector<engine::AudioClip*>& clips);
    void PlayClip(std::string_view clip);
    void PlayClip(engine::ClipId clip);
    bool IsAnyClipPlaying() const;
    glm::vec3 TargetPosition() const;
    // Aligns to the ground and stands on it; a flier does neither.
    void FollowGround();
    // The same after the frame's other steps taken on `pose`, which it writes.
    void FollowGround(PivotPose& pose);
    // A numbered clip's name ("hit" 1 to count), or the plain name when count is 0.
    static std::string NumberedClip(std::string_view clip, int count);
};

} // namespace game
