#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioClip;
class ClipPlayer;
} // namespace engine

namespace game {

class Entity;

// The bio-mechanic: a large pirate walking machine that moves like a creature, wandering toward the
// tank on a slanted course and charging it, but never biting. It fires missile salvos, keeps the
// camera rumbling while it lives and now and then dissolves and materialises again somewhere around
// the tank (dissolved, it still walks, collides and fires). Only its weak spots can kill it; it then
// flickers for several seconds and stays behind, invisible and inert.
//
// The walking states are the creature's (see CreatureTemplate.h) without the threat and the bite;
// the dissolve cycle runs beside them as a second stored step, `processBehavior2`.
class UF_BioMechanic5 : public engine::Component {
public:
    using ProcessBehavior = void (UF_BioMechanic5::*)();
    using ProcessBehavior2 = void (UF_BioMechanic5::*)();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();
    void GetOriginal();
    void SetOriginal();
    void SetSize();
    void SetAnimSpeedNormal();
    void Reset();
    void ResetHesitateDelay();
    void ResetHesitateDirDelay();
    void ResetHesitateAngle();
    void ResetThreatDelay();
    void ResetHesitateDir();
    void SetShaderSliceAmount(float amount);
    float GetShaderSliceAmount();
    bool IsVisible() const { return burnTime < 1.f; }
    engine::Routine Murmur();
    engine::Routine Heavylifting();
    engine::Routine DisappearChance();
    engine::Routine DieSpasm();
    void SetMissileDelay();
    void ShootMissile();
    engine::Routine ShootMissileSequenced();

    // ---- Walking states ----
    void OnIdleEnter();
    void Idle();
    void OnHesitateEnter();
    void OnHesitateMoveAway();
    void Hesitate();
    void OnChaseEnter();
    void Chase();
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDamagedEnter();
    void Damaged();
    void OnDieEnter();
    void Die();
    // States that no transition of its own enters; scene data may bind them.
    void OnAttackEnter();
    void Attack();
    void DamageTarget();
    bool ThreatChance();
    void OnThreatenEnter();
    void ThreatenAnim(std::string_view clip);
    void Threaten();
    void OnFleeEnter();
    void Flee();

    // ---- Dissolve cycle ----
    void OnAppearEnter();
    void Appear();
    void OnDisappearEnter();
    void Disappear();

    // ---- Fields, in declared order ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    ProcessBehavior processBehavior = nullptr;
    ProcessBehavior2 processBehavior2 = nullptr;
    std::array<int, 2> murmurInterval{4, 9};
    engine::ListVector<engine::AudioClip*> sfMurmur;
    engine::ListVector<engine::AudioClip*> sfDie;
    engine::ListVector<engine::AudioClip*> sfAttack;
    float initialWalkSpeed = 1.f;
    float customSize = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    std::array<int, 2> missleRandomDelay{4, 12};
    int missileCount = 1;
    // Read from data into recycled memory: a ship made in mid-wave costs no heap call for it.
    engine::ListVector<engine::Ref<engine::Node>> missilePoint;
    int missilePointIndex = 0;
    float missileTime = 0.f;
    float missileDelay = 0.f;
    float hesitateTime = 0.f;
    float hesitateDelay = 0.f;
    float hesitateDirTime = 0.f;
    float hesitateDirDelay = 0.f;
    bool hesitateDir = false;
    bool canGetHesitateAngle = false;
    int hesitateAngle = 0;
    float threatTime = 0.f;
    float threatDelay = 0.f;
    float fleeTime = 0.f;
    float fleeDelay = 0.f;
    glm::vec3 fleeDest{0.f};
    glm::vec3 dirBeforeThreat{0.f};
    float burnTime = 1.f;
    bool hasAppearedFirstTime = false;

private:
    void PlayRandom(const engine::ListVector<engine::AudioClip*>& clips);
    void PlayClip(std::string_view clip);
    bool IsAnyClipPlaying() const;
    engine::RoutineHandle disappearChance;
};

} // namespace game
