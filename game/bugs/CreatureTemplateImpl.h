#pragma once

// The creature template's operations. Included only by the source file of each kind, which makes the
// kind's class from it (see Pawn.cpp); everyone else includes the kind's header.

#include <cmath>
#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/FieldReader.h"
#include "game/bugs/CreatureTemplate.h"
#include "game/core/util/DataRange.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/player/TIManager.h"
#include "game/player/Tank.h"

namespace game {

namespace creature_detail {

inline const glm::vec3 kUp(0.f, 1.f, 0.f);

inline void ReadClips(engine::FieldReader& f, std::string_view field, std::vector<engine::AudioClip*>& out) {
    std::vector<std::string> names;
    f(field, names);
    out.clear();
    for (const std::string& n : names)
        if (!n.empty()) out.push_back(engine::AudioClip::Get(n));
}

} // namespace creature_detail

template <class Kind>
CreatureTemplate<Kind>::CreatureTemplate() : initialWalkSpeed(Kind::kInitialWalkSpeed) {}

template <class Kind> void CreatureTemplate<Kind>::ReadFields(CreatureTemplate& c, engine::FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("pool", c.pool);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    creature_detail::ReadClips(f, "sfMurmur", c.sfMurmur);
    creature_detail::ReadClips(f, "sfDie", c.sfDie);
    creature_detail::ReadClips(f, "sfAttack", c.sfAttack);
    f("customSize", c.customSize);
    if (f.Failed()) return;
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
}

template <class Kind> float CreatureTemplate<Kind>::Now() {
    return static_cast<float>(engine::Clock::Time());
}

// ---- Creation and activation ----

template <class Kind> void CreatureTemplate<Kind>::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();

    // The hooks hold the component by reference: a pooled creature outlives many spawns, but never
    // its own components.
    const engine::Ref<CreatureTemplate> self(this);
    e->damagedEffect = [self](glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage) {
        if (CreatureTemplate* c = self.Get()) c->DamagedEffect(point, normal, origin, isHeavyDamage);
    };
    e->onDieEnter = [self] {
        if (CreatureTemplate* c = self.Get()) c->OnDieEnter();
    };
    e->onCrawlEnter = [self](glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint) {
        if (CreatureTemplate* c = self.Get()) c->OnCrawlEnter(center, rayHit, spawnPoint);
    };

    GetOriginal();
    e->SetParts();
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

template <class Kind> void CreatureTemplate<Kind>::OnActivate() {
    Init();
}

template <class Kind> void CreatureTemplate<Kind>::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    // A full registry destroys the creature inside its own registration: nothing of it may run on.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    SetAnimSpeedNormal();
    SetSize();
    Reset();
    lastCrawlAngle = 0.f;
    e->SetRender(true);
    e->SetRenderExp(false);
    StartRoutine(Murmur());
    StartRoutine(Heavylifting());
    const Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    e->InitParts();
}

template <class Kind> void CreatureTemplate<Kind>::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) e->CheckDistance(false);
    if (processBehavior) (this->*processBehavior)();
    if (IsDestroyed()) return;
    e->SetMoveDirection();
    e->UpdateIndicate();
}

// ---- Base values, size and pace ----

template <class Kind> void CreatureTemplate<Kind>::GetOriginal() {
    const Entity* e = entity.Get();
    originalScale = t->LocalScale() * customSize;
    originalSpeed = e->speed * customSize;
    originalRange = e->range * customSize;
}

template <class Kind> void CreatureTemplate<Kind>::SetOriginal() {
    Entity* e = entity.Get();
    t->SetLocalScale(originalScale);
    e->speed = originalSpeed;
    e->range = originalRange;
}

template <class Kind> void CreatureTemplate<Kind>::SetSize() {
    SetOriginal();
    const float f = engine::Random::Float(0.65f, 1.f);
    Entity* e = entity.Get();
    t->SetLocalScale(t->LocalScale() * f);
    e->speed *= f;
    e->range *= f;
}

template <class Kind> void CreatureTemplate<Kind>::SetAnimSpeedNormal() {
    engine::ClipPlayer* a = ani.Get();
    if (!a) return;
    a->SetSpeed(Kind::kWalkClip, initialWalkSpeed);
    a->SetSpeed(Kind::kAttackClip, 2.5f);
    if constexpr (Kind::kIdleClipSpeed == IdleClipSpeed::WalkSpeed)
        a->SetSpeed(Kind::kIdleClip, initialWalkSpeed);
    else if constexpr (Kind::kIdleClipSpeed == IdleClipSpeed::One)
        a->SetSpeed(Kind::kIdleClip, 1.f);
}

template <class Kind> void CreatureTemplate<Kind>::Reset() {
    hesitateDelay = engine::Random::Float(2.5f, 8.5f);
    hesitateDirDelay = engine::Random::Float(3.5f, 8.5f);
    hesitateAngle = engine::Random::Int(45, 90);
    ResetHesitateDir();
    threatDelay = engine::Random::Float(6.5f, 21.5f);
}

template <class Kind> void CreatureTemplate<Kind>::ResetHesitateDir() {
    hesitateDir = engine::Random::Int(0, 2) == 1;
}

template <class Kind> void CreatureTemplate<Kind>::SetMoveSpeed(int min, int max) {
    const int p = engine::Random::Int(min, max);
    if (Entity* e = entity.Get()) e->speed = static_cast<float>(p) * originalSpeed / 100.f;
    if (engine::ClipPlayer* a = ani.Get())
        a->SetSpeed(Kind::kWalkClip, initialWalkSpeed * static_cast<float>(p) / 100.f);
}

// ---- Routines ----

template <class Kind> engine::Routine CreatureTemplate<Kind>::Murmur() {
    co_await engine::Seconds(static_cast<float>(engine::Random::Int(0, 3)));
    for (;;) {
        const Entity* e = entity.Get();
        if (e && e->isAlive && engine::Random::Int(0, 2) == 1) PlayRandom(sfMurmur);
        co_await engine::Seconds(
            static_cast<float>(engine::Random::Int(murmurInterval[0], murmurInterval[1])));
    }
}

template <class Kind> engine::Routine CreatureTemplate<Kind>::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            if (e->target) e->lastTarget = e->target;
            SetMoveSpeed(100, Kind::kPaceMax);
        }
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(3, 5)));
    }
}

// ---- Helpers ----

template <class Kind> void CreatureTemplate<Kind>::PlayRandom(const std::vector<engine::AudioClip*>& clips) {
    if (clips.empty()) return;
    if (Entity* e = entity.Get())
        e->Play(clips[static_cast<size_t>(engine::Random::Int(0, static_cast<int>(clips.size())))]);
}

template <class Kind> void CreatureTemplate<Kind>::PlayClip(std::string_view clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

template <class Kind> bool CreatureTemplate<Kind>::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

template <class Kind> glm::vec3 CreatureTemplate<Kind>::TargetPosition() const {
    const Entity* target = entity->target.Get();
    if (!target) return t->Position();
    return target->t ? target->t->Position() : target->GetNode().Position();
}

// ---- Threat and bite ----

template <class Kind> bool CreatureTemplate<Kind>::ThreatChance() {
    if (!(Now() - threatTime > threatDelay)) return false;
    threatTime = Now();
    threatDelay = engine::Random::Float(6.5f, 21.5f);
    OnThreatenEnter();
    return true;
}

template <class Kind> void CreatureTemplate<Kind>::ThreatenAnim(std::string_view clip) {
    const float speed = static_cast<float>(engine::Random::Int(350, 400)) / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) {
        a->SetSpeed(clip, speed);
        a->Play(clip);
    }
}

template <class Kind> void CreatureTemplate<Kind>::DamageTarget() {
    Entity* e = entity.Get();
    Entity* target = e ? e->target.Get() : nullptr;
    if (!target || !target->isAlive || !Manager::IsTargetEnemy(target, e)) return;
    target->Damaged(e, e->damage, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    // The scene's tank, as the manager made it; a creature never makes one of its own.
    if (Tank* tank = Manager::tank.Get())
        if (Entity* hit = e->target.Get())
            tank->PlayMeleeHit(hit->t ? hit->t->Position() : hit->GetNode().Position());
}

template <class Kind> void CreatureTemplate<Kind>::CrawlRotate() {
    const float degrees = entity->speed * 25.f * engine::Clock::DeltaTime();
    t->RotateAround(t->Position(), t->Right(), degrees);
}

// ---- Climbing out ----

template <class Kind>
void CreatureTemplate<Kind>::OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit,
                                          glm::vec3 spawnPoint) {
    Init();
    Entity* e = entity.Get();
    if (IsDestroyed() || !e) return;
    processBehavior = &CreatureTemplate::Crawl;
    e->isGrounded = false;
    e->rayHit = rayHit;
    const Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->GetNearTarget(e) : nullptr);
    threatTime = Now();
    // The spawner already placed the creature at its depth below the rim: only x and z move to the rim.
    const float depth = t->Position().y;
    t->SetPosition(glm::vec3(spawnPoint.x, depth, spawnPoint.z));
    const glm::vec3 pos = t->Position();
    const float away = Manager::GetAngleDotCrossed(Manager::Vector2D(t->Forward()),
                                                   Manager::Vector2D(pos) - Manager::Vector2D(center));
    t->RotateAround(pos, t->Up(), away);
    t->RotateAround(pos, t->Right(), -90.f);
}

template <class Kind> void CreatureTemplate<Kind>::Crawl() {
    Entity* e = entity.Get();
    PlayClip(Kind::kWalkClip);
    t->SetPosition(t->Position() + creature_detail::kUp * e->speed * engine::Clock::DeltaTime());
    const float rimHeight = e->rayHit.point.y;
    const glm::vec3 p = t->Position();
    if (!(p.y > rimHeight)) return;
    t->SetPosition(glm::vec3(p.x, rimHeight, p.z));
    CrawlRotate();
    const float a = Manager::GetAngleDotCrossed(t->Up(), e->CrawlUpDirection());
    if (std::abs(a) > std::abs(lastCrawlAngle) && lastCrawlAngle != 0.f) {
        OnIdleEnter();
        e->isGrounded = true;
    }
    lastCrawlAngle = a;
}

// ---- Idle, wandering and charging ----

template <class Kind> void CreatureTemplate<Kind>::OnIdleEnter() {
    processBehavior = &CreatureTemplate::Idle;
    PlayClip(Kind::kIdleClip);
}

template <class Kind> void CreatureTemplate<Kind>::Idle() {
    if (!IsAnyClipPlaying()) {
        OnIdleEnter();
        return;
    }
    const Entity* target = entity->target.Get();
    if (!target) return;
    if (!target->isAlive) {
        canGetHesitateAngle = false;
        hesitateAngle = engine::Random::Int(95, 165);
        OnHesitateEnter();
        return;
    }
    if (engine::Random::Int(0, 100) < 26)
        OnChaseEnter();
    else
        OnHesitateEnter();
}

template <class Kind> void CreatureTemplate<Kind>::OnHesitateEnter() {
    processBehavior = &CreatureTemplate::Hesitate;
    hesitateTime = hesitateDirTime = Now();
    ResetHesitateDir();
    hesitateDelay = engine::Random::Float(2.5f, 8.5f);
    SetMoveSpeed(65, 280);
}

template <class Kind> void CreatureTemplate<Kind>::Hesitate() {
    Entity* e = entity.Get();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    const glm::vec3 own = t->Position();
    const float turn = hesitateDir ? static_cast<float>(hesitateAngle) : -static_cast<float>(hesitateAngle);
    const glm::vec3 offset = Manager::GetVectorRotatedAlongY(TargetPosition() - own, turn);
    if (Now() - hesitateDirTime > hesitateDirDelay) {
        hesitateDirTime = Now();
        hesitateDirDelay = engine::Random::Float(3.5f, 8.5f);
        hesitateAngle = engine::Random::Int(45, 90);
        hesitateDir = !hesitateDir;
    }
    if (ThreatChance()) return;
    if (Now() - hesitateTime > hesitateDelay) {
        hesitateTime = Now();
        hesitateDelay = engine::Random::Float(2.5f, 8.5f);
        if (e->IsTargetAlive()) {
            OnChaseEnter();
            return;
        }
    }
    if (!e->isTargetInRange) {
        canGetHesitateAngle = true;
    } else if (e->IsTargetAlive()) {
        OnAttackEnter();
        return;
    } else if (canGetHesitateAngle) {
        canGetHesitateAngle = false;
        hesitateAngle = engine::Random::Int(95, 165);
        OnHesitateEnter();
        return;
    }
    e->LookAt(own + offset);
    e->MoveTo(own + offset);
    e->AlignOnGround();
    e->RaycastGround();
    PlayClip(Kind::kWalkClip);
}

template <class Kind> void CreatureTemplate<Kind>::OnChaseEnter() {
    processBehavior = &CreatureTemplate::Chase;
    SetMoveSpeed(220, 280);
}

template <class Kind> void CreatureTemplate<Kind>::Chase() {
    Entity* e = entity.Get();
    e->LookAt(e->target.Get());
    e->MoveTo(e->target.Get());
    PlayClip(Kind::kWalkClip);
    e->AlignOnGround();
    e->RaycastGround();
    if (ThreatChance()) return;
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    if (e->isTargetInRange) OnAttackEnter();
}

// ---- Threat ----

template <class Kind> void CreatureTemplate<Kind>::OnThreatenEnter() {
    processBehavior = &CreatureTemplate::Threaten;
    Entity* e = entity.Get();
    if (e->target) e->LookAt(TargetPosition());
    e->AlignOnGround();
    ThreatenAnim(Kind::kAttackClip);
    PlayRandom(sfMurmur);
}

template <class Kind> void CreatureTemplate<Kind>::Threaten() {
    entity->AlignOnGround();
    if (!IsAnyClipPlaying() && entity->isAlive) OnIdleEnter();
}

// ---- Attack ----

template <class Kind> void CreatureTemplate<Kind>::OnAttackEnter() {
    Entity* e = entity.Get();
    if (!e->IsTargetAlive()) {
        OnIdleEnter();
        return;
    }
    processBehavior = &CreatureTemplate::Attack;
    e->hasAttacked = false;
    e->startTime_a = Now();
    if (engine::ClipPlayer* a = ani.Get()) a->Stop();
    SetAnimSpeedNormal();
    PlayClip(Kind::kAttackClip);
    PlayRandom(sfAttack);
}

template <class Kind> void CreatureTemplate<Kind>::Attack() {
    Entity* e = entity.Get();
    if (e->target) e->LookAt(e->target.Get());
    e->AlignOnGround();
    e->RaycastGround();
    if (!e->hasAttacked && Now() - e->startTime_a > Kind::kBiteDelay) {
        e->hasAttacked = true;
        DamageTarget();
    }
    const bool isPlaying = IsAnyClipPlaying();
    if (!e->isTargetInRange && !isPlaying) {
        OnChaseEnter();
        return;
    }
    if (e->isTargetInRange && !isPlaying) {
        OnAttackEnter();
        return;
    }
    if (!e->target) OnIdleEnter();
}

// ---- Hits and death ----

template <class Kind> void CreatureTemplate<Kind>::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    const Entity* e = entity.Get();
    if (e && e->isGrounded && e->isAlive) OnDamagedEnter();
}

template <class Kind> void CreatureTemplate<Kind>::OnDamagedEnter() {
    processBehavior = &CreatureTemplate::Damaged;
    entity->damagedTime = Now();
    const float speed = static_cast<float>(engine::Random::Int(350, 400)) / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) {
        a->SetSpeed(Kind::kFlinchClip, speed);
        a->Play(Kind::kFlinchClip);
    }
}

template <class Kind> void CreatureTemplate<Kind>::Damaged() {
    if (IsAnyClipPlaying()) return;
    if (Now() - entity->damagedTime > 0.1f) OnHesitateEnter();
}

template <class Kind> void CreatureTemplate<Kind>::OnDieEnter() {
    processBehavior = &CreatureTemplate::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    e->SetRender(false);
    e->SetRenderExp(true);
    // The intact body is hidden from here on: its clips would only move what nobody sees.
    if (engine::ClipPlayer* a = ani.Get()) a->Stop();
    PlayRandom(sfDie);
    dieTime = Now();
}

template <class Kind> void CreatureTemplate<Kind>::Die() {
    if (Now() - dieTime > 10.f) OnDisappearEnter();
    entity->UpdateParts();
}

template <class Kind> void CreatureTemplate<Kind>::OnDisappearEnter() {
    processBehavior = &CreatureTemplate::Disappear;
    disappearTime = Now();
}

template <class Kind> void CreatureTemplate<Kind>::Disappear() {
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
}

} // namespace game
