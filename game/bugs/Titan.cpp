#include "game/bugs/Titan.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Math.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/BugCommon.h"
#include "game/bugs/ClipCheck.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/settings/Option.h"
#include "game/core/util/DataRange.h"

namespace game {

using bug::Now;

IRONHULL_REGISTER_COMPONENT(Titan, [](Titan& c, FieldReader& f) { Titan::ReadFields(c, f); });

namespace {
// The clips its states play by name; those it waits on to end must play once.
[[maybe_unused]] const bool clipsChecked = engine::ComponentRegistry::SetSiblingCheck<Titan>(
    [](const Titan&, const std::vector<const engine::Component*>& siblings) {
        return CheckCreatureClips(siblings, {"crawl"}, {"hit_02", "idle_01", "attack_02", "die"});
    });
} // namespace

Titan::Titan() : initialWalkSpeed(1.f), moveSpeedIncreased(10) {}

void Titan::ReadFields(Titan& c, engine::FieldReader& f) {
    f("ani", c.ani)("audFar", c.audFar)("pool", c.pool)("rotSpeed", c.rotSpeed);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    bug::ReadClips(f, "sfMurmur", c.sfMurmur);
    bug::ReadClips(f, "sfDie", c.sfDie);
}

// ---- Creation ----

void Titan::OnCreate() {
    entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    bug::InstallHooks(this, e);
    // Its far source is a sound effect like any other: the effects volume and the scene fade reach it.
    Option::AddAudSF(audFar);
    GetOriginal();
    Init();
}

void Titan::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    SetAnimSpeedNormal();
    SetSize();
    threatDelay = engine::Random::Float(8.5f, 22.5f);
    StartRoutine(bug::Murmur(entity, sfMurmur, {2, 4}, murmurInterval, audFar));
    StartRoutine(Heavylifting());
    Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    if (mgr) mgr->SetNotableEnemyRadarCircle(e);
}

void Titan::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    // Its last weak spot gone, it dies whatever its hit points.
    bug::StepFrame(*this, *e, true, [this, e] {
        if (!e->HasWeakSpotAlive()) OnDieEnter();
    });
}

// ---- Base values, size and pace ----

void Titan::GetOriginal() {
    const bug::BaseValues base = bug::Measure(*t, *entity, 1.f, 1.f);
    originalScale = base.scale;
    originalSpeed = base.speed;
    originalRange = base.range;
}

void Titan::SetOriginal() {
    bug::Restore(*t, *entity, originalScale, originalSpeed, originalRange);
}

void Titan::SetSize() {
    SetOriginal();
    bug::Resize(*t, *entity, kSizeFactor, true, true);
}

void Titan::SetAnimSpeedNormal() {
    engine::ClipPlayer* a = ani.Get();
    if (!a) return;
    a->SetSpeed("crawl", initialWalkSpeed);
    a->SetSpeed("attack_02", 0.1625f);
    a->SetSpeed("idle_01", 0.3f);
}

void Titan::SetMoveSpeed(int min, int max) {
    // Equal bounds draw the bound itself.
    const int p = engine::Random::Int(min, max);
    entity->speed = static_cast<float>(p) * originalSpeed / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed("crawl", initialWalkSpeed * static_cast<float>(p) / 100.f);
}

engine::Routine Titan::Heavylifting() {
    for (;;) {
        if (const Entity* e = entity.Get(); e && e->isAlive) {
            SetMoveSpeed(moveSpeedIncreased, moveSpeedIncreased);
            moveSpeedIncreased += 2;
        }
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(4, 7)));
    }
}

bool Titan::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

// ---- Rising ----

void Titan::OnCrawlEnter(glm::vec3, const engine::RayHit&, glm::vec3) {
    Init();
    Entity* e = entity.Get();
    if (IsDestroyed() || !e) return;
    processBehavior = &Titan::Crawl;
    e->isGrounded = false;
    // Eighty times slower than normal: the rise lasts as long as this clip.
    e->PlayAnim(ani.Get(), "hit_02", 0.0125f);
    crawlPoint = kCrawlPoint;
    // Tilted onto the ground it rises through.
    if (const engine::RayHit ground = Manager::RaycastGround(t->Position()); ground) {
        const glm::quat tilt = engine::math::FromToRotation(-t->Up(), -ground.normal);
        t->SetRotation(tilt * t->Rotation());
    }
}

void Titan::Crawl() {
    Entity* e = entity.Get();
    const glm::vec3 p = t->Position();
    if (!IsAnyClipPlaying()) {
        OnIdleEnter();
        e->isGrounded = true;
    }
    // It rises, and never above its crawl point; once up, its later movement keeps its height.
    const float top = static_cast<float>(crawlPoint);
    const float y = p.y > top ? top : p.y + kRiseSpeed * engine::Clock::DeltaTime();
    t->SetPosition(glm::vec3(p.x, y, p.z));
}

// ---- Crawling and slamming ----

void Titan::OnIdleEnter() {
    processBehavior = &Titan::Idle;
    if (engine::ClipPlayer* a = ani.Get()) a->Play("idle_01");
}

void Titan::Idle() {
    if (!IsAnyClipPlaying()) {
        OnIdleEnter();
        return;
    }
    const Entity* target = entity->target.Get();
    if (target && target->isAlive) OnChaseEnter();
}

void Titan::OnChaseEnter() {
    processBehavior = &Titan::Chase;
}

void Titan::Chase() {
    Entity* e = entity.Get();
    if (const Entity* target = e->target.Get())
        e->LookAtGradually(t, bug::PositionOf(target), static_cast<float>(rotSpeed));
    e->MoveTo(t->Position() + t->Forward());
    if (engine::ClipPlayer* a = ani.Get()) a->Play("crawl");
    if (!e->target) OnIdleEnter();
    if (e->isTargetInRange) OnAttackEnter();
}

void Titan::OnAttackEnter() {
    Entity* e = entity.Get();
    if (!e->IsTargetAlive()) {
        OnIdleEnter();
        return;
    }
    processBehavior = &Titan::Attack;
    e->hasAttacked = false;
    e->startTime_a = Now();
    if (engine::ClipPlayer* a = ani.Get()) {
        a->Stop();
        SetAnimSpeedNormal();
        a->Play("attack_02");
    }
    bug::PlayRandom(e, sfMurmur, audFar.Get());
}

void Titan::Attack() {
    Entity* e = entity.Get();
    // The blow comes first when it falls due in the frame the clip ends: one blow every 2.2 s.
    if (!e->hasAttacked && Now() - e->startTime_a > kBlowTime) {
        e->hasAttacked = true;
        DamageTarget();
        OnIdleEnter();
        return;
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

// No hit sound plays on the tank.
void Titan::DamageTarget() {
    bug::Strike(*entity);
}

// ---- Hits and death ----

void Titan::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {}

void Titan::OnDieEnter() {
    processBehavior = &Titan::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    e->PlayAnim(ani.Get(), "die", 0.05f);
    bug::PlayRandom(e, sfDie, audFar.Get());
    StartRoutine(bug::ThudIn(10.f));
}

// The body stays where it fell.
void Titan::Die() {}

} // namespace game
