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
class HostSpawn;
class PoolDeactivateIn;

// The six elite creatures. What tells them apart from one another is their kind's `EliteKind`.
enum class EliteKind { Karkinus, Kraken, Tyranopode, Tuauk, Deinolithe, Scorpid };

// An elite creature: large, slow to rise out of the ground, shaking the camera while it lives and
// hurting the tank by contact, by a bite or by a sting. Its body cannot be killed: only its weak spots
// can, and once the last is gone it is stunned and handed to the orbital strike, which kills it (the
// Tuauk dies by itself instead). Dead, its body stays on the field.
//
// Each kind is its own component class made from this template with its values (`Kind`, see
// Karkinus.h); none derives from another. The Karkinus and the Kraken are the template as it stands;
// the Tyranopode wanders and charges to where it was shot from, the Tuauk breeds and dodges, the
// Deinolithe falls from the sky and dashes, the Scorpid burrows away when its hidden hit count runs out.
// Each sits after the creature's Entity on the kind's pooled template.
//
// The state is one stored step, `processBehavior`, as with the common creatures.
template <class Kind> class EliteTemplate : public engine::Component {
public:
    using ProcessBehavior = void (EliteTemplate::*)();
    static constexpr EliteKind kKind = Kind::kKind;

    // Height, units per second, at which an elite rises out of the ground.
    static constexpr float kRiseSpeed = 5.85f;
    // A burrowed Scorpid comes up once this near its point, on the flat.
    static constexpr float kGetoutReachSq = 400.f;
    // ... or after this long underground, wherever it is.
    static constexpr float kHideMoveLimit = 30.f;

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    // The activation set-up, once per spawn.
    void Init();

    // ---- Hooks installed into the Entity ----
    void OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint);
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();

    // ---- Operations ----
    void GetOriginal();
    void SetAnimSpeedNormal();
    void Reset();
    // A whole pace from min up to max (max excluded; min when they are equal), on the speed and the
    // walk clips.
    void SetMoveSpeed(int min, int max);
    engine::Routine Murmur();
    engine::Routine Heavylifting();
    engine::Routine Thud(float seconds);
    // Contact, bite and sting alike.
    void DamageTarget();
    bool IsTargetInRange() const;
    void BodyPlacement();
    // Deinolithe: the flat angle between its heading and the tank.
    float AngleToTarget() const;
    // Tyranopode: one of its four tentacle attacks.
    void PlayRandomAttack();

    // ---- States ----
    void Crawl();
    void OnIdleEnter();
    void Idle();
    void OnChaseEnter();
    void Chase();
    void OnAttackEnter();
    void Attack();
    void OnGroggyEnter();
    void Groggy();
    void Die();
    // Tuauk: the dodge.
    void OnHesitateEnter();
    void Hesitate();
    // Scorpid: burrowing away and coming up again.
    void OnHideMoveEnter();
    void HideMove();
    void OnGetoutEnter();
    void Getout();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    ProcessBehavior processBehavior = nullptr;
    // Seconds between ambient sounds: a whole number from [0] to [1] - 1.
    std::array<int, 2> murmurInterval{6, 12};
    engine::ListVector<engine::AudioClip*> sfMurmur;
    engine::ListVector<engine::AudioClip*> sfDie;
    engine::ListVector<engine::AudioClip*> sfAttack;
    float initialWalkSpeed = 1.f;
    float customSize = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    // The visible body, placed under the root late in every frame.
    engine::Ref<engine::Node> body;
    float dieTime = 0.f;
    engine::Ref<PoolDeactivateIn> pool;
    // Handed to the strike; never cleared.
    bool hasSetSatelite = false;
    float hesitateTime = 0.f;
    float hesitateDelay = 0.f;
    float hesitateDirTime = 0.f;
    float hesitateDirDelay = 0.f;
    bool hesitateDir = false;
    bool canGetHesitateAngle = false;
    int hesitateAngle = 0;
    // Degrees per second.
    float rotSpeed = 30.f;
    float threatTime = 0.f;
    float threatDelay = 0.f;
    // Contact distance from any of its colliders to the tank's pivot.
    int targetNearKillRange = 10;
    // The height at which the climb ends.
    int crawlPoint = -7;

    // Tyranopode.
    glm::vec3 randomIdlePoint{0.f};
    float idlePointTime = 0.f;
    float idlePointDelay = 0.f;
    float initialRotSpeed = 0.f;
    int curAttackCount = 0;
    int maxAttackCount = 0;
    bool hasHitOrigin = false;
    glm::vec3 hitOrigin{0.f};

    // Deinolithe.
    bool isDashing = false;
    float dashTime = 0.f;
    float dashDelay = 0.f;
    bool hasLockedOn = false;
    glm::vec3 ballisticVel{0.f};

    // Scorpid.
    float fakeHp = 125.f;
    bool canTakeFakeDamage = false;
    bool hasHidden = false;
    glm::vec3 randomTargetPoint{0.f};
    float originalRotSpeed = 0.f;
    float hideMoveTime = 0.f;

    // Tuauk: the waves it breeds, on its own object.
    engine::Ref<HostSpawn> hostSpawn;

    static void ReadFields(EliteTemplate& c, engine::FieldReader& f);

private:
    static float Now();
    void PlayRandom(const engine::ListVector<engine::AudioClip*>& clips);
    void PlayClip(std::string_view clip);
    bool IsAnyClipPlaying() const;
    glm::vec3 TankPosition() const;
    glm::vec3 TargetPosition() const;
    void Rumble() const;
    // Where the template enters Groggy: the Tuauk dies instead.
    void OnStunned();
};

} // namespace game
