/*
 * Runs a bug that keeps its distance and fires single shells. After the climb it idles, then backs
 * away or takes one step forward until a fire flag is true; it then deploys, attacks, packs up and
 * idles again. The Enter methods switch the state in processBehavior, and OnUpdate hands the bug
 * to bug::StepFrame. Heavylifting renews the target and the flag on its own timer, so the states
 * act on a value that can be nearly a second old. Heavy hits interrupt the cycle only while it is
 * not deployed, and death ends in sinking and a return to the pool.
 */
#include "game/bugs/Scarab.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/BugCommon.h"
#include "game/bugs/ClipCheck.h"
#include "game/bugs/ScarabShell.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/pools/TemplatePool.h"
#include "game/core/units/PivotPose.h"
#include "game/player/TIManager.h"

namespace game {

using bug::Now;

IRONHULL_REGISTER_COMPONENT(Scarab, [](Scarab& c, FieldReader& f) { Scarab::ReadFields(c, f); });

namespace {
// The clips its states play by name; those it waits on to end must play once.
[[maybe_unused]] const bool clipsChecked = engine::ComponentRegistry::SetSiblingCheck<Scarab>(
    [](const Scarab&, const std::vector<const engine::Component*>& siblings) {
        return CheckCreatureClips(siblings, {"Walk"}, {"Idle", "GetReady", "Attack", "HitFront", "HitLeft", "HitRight", "Die"});
    });
} // namespace

Scarab::Scarab() : initialMoveTime(kInitialMoveTime) {}

void Scarab::ReadFields(Scarab& c, engine::FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("pool", c.pool)("shootPoint", c.shootPoint);
    bug::ReadClips(f, "sfDie", c.sfDie);
    f("customSize", c.customSize)("rotSpeed", c.rotSpeed);
    if (f.Failed()) return;
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
}

// ---- Creation and activation ----

void Scarab::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    bug::InstallHooks(this, e);
    attackRange = kAttackRange;
    // Must come before Init, whose SetSize restores the values measured here.
    GetOriginal();
    e->SetParts();
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

void Scarab::OnActivate() {
    Init();
}

// Reached from both OnActivate and OnCrawlEnter. The hasInitPool check keeps a repeated call from
// resizing the bug again and starting a second Heavylifting.
void Scarab::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    SetSize();
    StartRoutine(Heavylifting());
    const Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
}

void Scarab::OnUpdate() {
    if (Entity* e = entity.Get()) bug::StepFrame(*this, *e, false);
}

// ---- Base values, size and pace ----

void Scarab::GetOriginal() {
    // The custom size goes in for the speed as well, where the Queen passes 1.
    const bug::BaseValues base = bug::Measure(*t, *entity, customSize, customSize);
    originalScale = base.scale;
    originalSpeed = base.speed;
    originalRange = base.range;
}

void Scarab::SetOriginal() {
    bug::Restore(*t, *entity, originalScale, originalSpeed, originalRange);
}

// The range is not scaled.
void Scarab::SetSize() {
    SetOriginal();
    bug::Resize(*t, *entity, engine::Random::Float(1.f, 1.45f), true, false);
}

// The draw sets the ground speed in full, but the clip follows only up to 300 percent: with a base
// of 2 and a draw of 600, the speed is 12 and the clip runs at 6. The clip is reversed when
// isBackward is set, so callers must set that flag first.
void Scarab::SetMoveSpeed(int min, int max) {
    const int p = engine::Random::Int(min, max);
    Entity* e = entity.Get();
    e->speed = static_cast<float>(p) * originalSpeed / 100.f;
    const float clipSpeed = originalSpeed * static_cast<float>(std::min(p, 300)) / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed("Walk", e->isBackward ? -clipSpeed : clipSpeed);
}

// Compares squared lengths to spare a square root: at 160 units 25600 exceeds 22500 and passes, at
// 140 it does not. The target is not checked here, so the caller must have one.
bool Scarab::IsGroundZeroClear() const {
    const Entity* target = entity->target.Get();
    const glm::vec3 d = Manager::Vector2D(bug::PositionOf(target)) - Manager::Vector2D(t->Position());
    const float range = static_cast<float>(attackRange);
    return glm::dot(d, d) > range * range && Manager::UnsignedAngle(Manager::Vector2D(t->Forward()), d) < 8.f;
}

// The flag takes the result of IsGroundZeroClear as it is, so true means the bug may fire,
// whatever the name suggests.
engine::Routine Scarab::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            bug::Retarget(*e);
            // Without a target the flag keeps its value.
            if (e->target) isGroundzeroOccupied = IsGroundZeroClear();
        }
        co_await engine::Seconds(engine::Random::Float(0.5f, 0.9f));
    }
}

engine::Routine Scarab::Shoot() {
    co_await engine::Seconds(0.01f);
    PoolManager* pools = Manager::GetPool();
    const engine::Node* muzzle = shootPoint.Get();
    // Without a pool manager or muzzle no shell leaves, and since Attack has already set
    // hasAttacked, it does not try again in this attack.
    if (!pools || !muzzle) co_return;
    if (engine::Object* o = pools->Get(Pool::ScarabShell).Spawn(muzzle->Position(), muzzle->Rotation()))
        if (ScarabShell* shell = o->GetComponent<ScarabShell>()) shell->Init(entity.Get());
}

// ---- Helpers ----

void Scarab::CrossFade(const char* clip, float duration) {
    if (engine::ClipPlayer* a = ani.Get()) a->CrossFade(clip, duration);
}

// False without a clip player. States that wait for a clip to end then move on at once, while Idle
// only re-enters itself.
bool Scarab::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

// ---- Climbing out ----

void Scarab::OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint) {
    // Comes first because the pace drawn below and the placing under the rim should work on a bug
    // already sized and set up.
    Init();
    Entity* e = entity.Get();
    if (IsDestroyed() || !e) return;
    processBehavior = &Scarab::Crawl;
    e->isGrounded = false;
    // Cleared before SetMoveSpeed below, which would otherwise run the walk clip in reverse during
    // the climb.
    e->isBackward = false;
    crawlCenter = center;
    lastCrawlAngle = 0.f;
    e->rayHit = rayHit;
    bug::PlaceUnderRim(*t, center, spawnPoint);
    SetMoveSpeed(450, 750);
}

void Scarab::CrawlRotate() {
    t->RotateAround(t->Position(), t->Right(), entity->speed * 25.f * engine::Clock::DeltaTime());
}

void Scarab::Crawl() {
    Entity* e = entity.Get();
    if (engine::ClipPlayer* a = ani.Get()) a->Play("Walk");
    if (!bug::ClimbOverRim(*t, *e, lastCrawlAngle, [this] { CrawlRotate(); })) return;
    OnIdleEnter();
    e->isGrounded = true;
    // Drops from the fast climbing pace of 450 to 750 percent to the normal one on the ground.
    SetMoveSpeed(150, 250);
}

// ---- Keeping its distance ----

void Scarab::OnIdleEnter() {
    processBehavior = &Scarab::Idle;
    CrossFade("Idle");
    // From here on heavy hits can make it flinch again.
    isSieged = false;
}

// Stays here while there is no target. With one, it leaves on the first frame that finds the clip
// playing, and the fire flag picks the way.
void Scarab::Idle() {
    if (!IsAnyClipPlaying()) {
        OnIdleEnter();
        return;
    }
    if (!entity->target) return;
    if (isGroundzeroOccupied)
        OnChaseEnter();
    else
        OnMoveBackEnter();
}

void Scarab::OnChaseEnter() {
    processBehavior = &Scarab::Chase;
    entity->isBackward = false;
}

// Lasts a single frame: it turns toward the target and takes one step, then either branch at the
// end sets another state.
void Scarab::Chase() {
    Entity* e = entity.Get();
    PivotPose pose(*t);
    if (const Entity* target = e->target.Get())
        e->LookAtGradually(pose, bug::PositionOf(target), static_cast<float>(rotSpeed));
    e->MoveTo(pose, pose.Position() + pose.Forward());
    CrossFade("Walk");
    e->AlignOnGround(pose);
    e->RaycastGround(pose);
    pose.Write();
    if (!e->target) OnIdleEnter();
    if (isGroundzeroOccupied)
        OnGetReadyEnter();
    else
        OnMoveBackEnter();
}

void Scarab::OnMoveBackEnter() {
    processBehavior = &Scarab::MoveBack;
    // Set before SetMoveSpeed, which reads it to give the walk clip a negative speed.
    entity->isBackward = true;
    SetMoveSpeed(150, 250);
    if (engine::ClipPlayer* a = ani.Get()) {
        // A clip running in reverse has to start late in its length, or it would be at its
        // beginning and over at once.
        a->SetTime("Walk", initialMoveTime);
        a->Play("Walk");
    }
}

void Scarab::MoveBack() {
    Entity* e = entity.Get();
    PivotPose pose(*t);
    if (const Entity* target = e->target.Get())
        e->LookAtGradually(pose, bug::PositionOf(target), static_cast<float>(rotSpeed));
    // Steps against its own forward while the turn above keeps it facing the target, so the muzzle
    // comes to bear during the retreat.
    e->MoveTo(pose, pose.Position() - pose.Forward());
    // The reversed clip is spent once its time reaches 0 or it stops; it is then put back to its
    // start time for another pass.
    if (engine::ClipPlayer* a = ani.Get(); a && (!a->IsPlaying() || a->Time("Walk") <= 0.f)) {
        a->SetTime("Walk", initialMoveTime);
        a->Play("Walk");
    }
    e->AlignOnGround(pose);
    e->RaycastGround(pose);
    pose.Write();
    if (!e->target) OnIdleEnter();
    if (isGroundzeroOccupied) OnGetReadyEnter();
}

// ---- Deploying and firing ----

void Scarab::OnGetReadyEnter() {
    processBehavior = &Scarab::GetReady;
    // OnGetOutEnter leaves this clip at speed -1, so the forward speed has to be set again before
    // each deployment.
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed("GetReady", 1.f);
    CrossFade("GetReady");
    isSieged = true;
}

void Scarab::GetReady() {
    if (!IsAnyClipPlaying()) OnAttackEnter();
}

void Scarab::OnAttackEnter() {
    Entity* e = entity.Get();
    // The target may have died while the bug deployed. Idle then clears isSieged, and the
    // packing-up clip is skipped.
    if (!e->IsTargetAlive()) {
        OnIdleEnter();
        return;
    }
    processBehavior = &Scarab::Attack;
    e->hasAttacked = false;
    e->startTime_a = Now();
    getbackDelay = engine::Random::Float(0.5f, 3.f);
    CrossFade("Attack");
}

void Scarab::Attack() {
    Entity* e = entity.Get();
    const float elapsed = Now() - e->startTime_a;
    // The shell is due 0.9 seconds into the attack, and hasAttacked limits it to one per attack.
    if (!e->hasAttacked && elapsed > 0.9f) {
        e->hasAttacked = true;
        StartRoutine(Shoot());
    }
    // Both conditions must hold, so the later one decides: with a clip of 1.5 seconds and a delay
    // of 2.4, it packs up after 2.4 seconds.
    if (!IsAnyClipPlaying() && elapsed > getbackDelay) OnGetOutEnter();
}

void Scarab::OnGetOutEnter() {
    processBehavior = &Scarab::GetOut;
    if (engine::ClipPlayer* a = ani.Get()) {
        // Packing up is the deploying clip run backwards from 3.1 seconds, so no clip of its own
        // is needed.
        a->SetSpeed("GetReady", -1.f);
        a->SetTime("GetReady", 3.1f);
    }
    CrossFade("GetReady");
}

void Scarab::GetOut() {
    if (!IsAnyClipPlaying()) OnIdleEnter();
}

// ---- Hits and death ----

void Scarab::DamagedEffect(glm::vec3 point, glm::vec3, glm::vec3, bool isHeavyDamage) {
    const Entity* e = entity.Get();
    // A deployed scarab does not flinch, nor one still climbing out.
    if (!isHeavyDamage || !e || !e->isGrounded || !e->isAlive || isSieged || processBehavior == &Scarab::Crawl)
        return;
    OnDamageEnter(point);
}

// The signed angle from the heading to the hit point picks the clip: -90 gives HitLeft, 90 gives
// HitRight. Hits from the front, from behind and at exactly 45 or 135 degrees to either side keep
// HitFront.
void Scarab::OnDamageEnter(glm::vec3 point) {
    processBehavior = &Scarab::Damage;
    const float a = Manager::GetAngleDotCrossed(t->Forward(), point - entity->CenterPosition());
    const char* clip = "HitFront";
    if (a > -135.f && a < -45.f)
        clip = "HitLeft";
    else if (a > 45.f && a < 135.f)
        clip = "HitRight";
    CrossFade(clip, 0.1f);
}

void Scarab::Damage() {
    if (!IsAnyClipPlaying()) OnIdleEnter();
}

void Scarab::OnDieEnter() {
    processBehavior = &Scarab::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    if (engine::ClipPlayer* a = ani.Get()) a->Play("Die");
    bug::PlayRandom(e, sfDie);
    dieTime = Now();
}

// The body lies for 10 seconds before it starts to sink.
void Scarab::Die() {
    if (Now() - dieTime > 10.f) OnDisappearEnter();
}

void Scarab::OnDisappearEnter() {
    processBehavior = &Scarab::Disappear;
    disappearTime = Now();
}

// Sinks at 0.7 units a second, about 17.5 units over the 25 seconds, and only then goes back to
// the pool. Without a pool component it just keeps sinking.
void Scarab::Disappear() {
    t->SetPosition(t->Position() - bug::kUp * 0.7f * engine::Clock::DeltaTime());
    if (Now() - disappearTime > 25.f)
        if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
}

} // namespace game
