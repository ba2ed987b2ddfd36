/*
 * Runs a bug that climbs out of its hole and then sidesteps around its target, with no attack
 * state. The current state is the member function pointer processBehavior: the Enter methods
 * switch it, and OnUpdate hands the bug to bug::StepFrame. OnCreate measures the base scale, speed
 * and range first, because every later resize and change of pace starts from them. Beside the
 * states, one routine renews target and pace, while others handle the murmurs and the host
 * spawner.
 */
#include "game/bugs/Queen.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/BugCommon.h"
#include "game/bugs/ClipCheck.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/PivotPose.h"
#include "game/core/util/DataRange.h"
#include "game/core/waves/HostSpawn.h"
#include "game/player/TIManager.h"

namespace game {

using bug::Now;

IRONHULL_REGISTER_COMPONENT(Queen, [](Queen& c, FieldReader& f) { Queen::ReadFields(c, f); });

namespace {
// The clips its states play by name; those it waits on to end must play once.
[[maybe_unused]] const bool clipsChecked = engine::ComponentRegistry::SetSiblingCheck<Queen>(
    [](const Queen&, const std::vector<const engine::Component*>& siblings) {
        return CheckCreatureClips(siblings, {"Walk"}, {"Idle", "Hit", "Attack", "DieLeft", "DieRight"});
    });
} // namespace

Queen::Queen() : initialWalkSpeed(1.f) {}

void Queen::ReadFields(Queen& c, engine::FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("pool", c.pool)("hostSpawn", c.hostSpawn);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    bug::ReadClips(f, "sfMurmur", c.sfMurmur);
    f("customSize", c.customSize)("rotSpeed", c.rotSpeed);
    if (f.Failed()) return;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
}

// ---- Creation and activation ----

void Queen::OnCreate() {
    // References read from the data win; only the empty ones are looked up on the same object.
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    if (const engine::ClipPlayer* a = ani.Get()) walkClip = a->IdOf("Walk");
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    if (!hostSpawn) hostSpawn = GetComponent<HostSpawn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    bug::InstallHooks(this, e);
    // Must come before the first SetSize, which restores the values measured here.
    GetOriginal();
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

void Queen::OnActivate() {
    Init();
    // A queen the full registry refused is gone: nothing of her may run on.
    if (IsDestroyed()) return;
    // Started outside Init, so it also runs on an activation where Init returns early because
    // hasInitPool is set.
    StartRoutine(Heavylifting());
}

void Queen::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    // OnCrawlEnter does not clear this angle, so a new climb relies on Init having done it.
    lastCrawlAngle = 0.f;
    SetAnimSpeedNormal();
    SetSize();
    Reset();
    Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    OnIdleEnter();
    StartRoutine(bug::Murmur(entity, sfMurmur, {0, 3}, murmurInterval));
    if (mgr) mgr->SetNotableEnemyRadarCircle(e);
    if (HostSpawn* host = hostSpawn.Get()) StartRoutine(host->Process(entity));
}

void Queen::OnUpdate() {
    if (Entity* e = entity.Get()) bug::StepFrame(*this, *e, true);
}

// ---- Base values, size and pace ----

void Queen::GetOriginal() {
    // Her speed is not scaled by the kind's size.
    const bug::BaseValues base = bug::Measure(*t, *entity, customSize, 1.f);
    originalScale = base.scale;
    originalSpeed = base.speed;
    originalRange = base.range;
}

void Queen::SetOriginal() {
    bug::Restore(*t, *entity, originalScale, originalSpeed, originalRange);
}

// Restores the base values before drawing a new factor, so that the sizes of successive
// activations do not pile up.
void Queen::SetSize() {
    SetOriginal();
    bug::Resize(*t, *entity, engine::Random::Float(0.85f, 1.35f), true, true);
}

void Queen::SetAnimSpeedNormal() {
    engine::ClipPlayer* a = ani.Get();
    if (!a) return;
    a->SetSpeed("Walk", initialWalkSpeed);
    a->SetSpeed("Attack", 0.5f);
    a->SetSpeed("Hit", 6.5f);
    a->SetSpeed("DieLeft", 0.25f);
    a->SetSpeed("DieRight", 0.25f);
}

// OnHesitateEnter draws the delay and the side again, but the angle and hesitateDirDelay from here
// carry over into the first sidestep.
void Queen::Reset() {
    hesitateDelay = engine::Random::Float(2.5f, 8.5f);
    hesitateDirDelay = engine::Random::Float(3.5f, 8.5f);
    hesitateAngle = engine::Random::Int(45, 90);
    hesitateDir = engine::Random::Int(0, 2) == 1;
}

// Draws a percentage and applies it to both ground speed and walk clip, so that the legs keep
// step. It starts from originalSpeed, so calls do not compound: with a base of 4 and a draw of
// 150, the speed is 6 and the clip runs at 1.5.
void Queen::SetMoveSpeed(int min, int max) {
    const int p = engine::Random::Int(min, max);
    if (Entity* e = entity.Get()) e->speed = static_cast<float>(p) * originalSpeed / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed("Walk", initialWalkSpeed * static_cast<float>(p) / 100.f);
}

engine::Routine Queen::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            bug::Retarget(*e);
            SetMoveSpeed(40, 240);
        }
        // The wait stands outside the check, so the loop still yields when the entity is dead or
        // gone; otherwise it would spin without end.
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(3, 5)));
    }
}

// ---- Helpers ----

void Queen::PlayClip(const char* clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

void Queen::PlayClip(engine::ClipId clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

// False without a clip player, and Idle then re-enters itself every frame instead of moving on.
bool Queen::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

// ---- Climbing out ----

void Queen::OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint) {
    Entity* e = entity.Get();
    if (!e || IsDestroyed()) return;
    processBehavior = &Queen::Crawl;
    e->isGrounded = false;
    crawlCenter = center;
    e->rayHit = rayHit;
    const Manager* mgr = Manager::m.Get();
    // Replaces the target that Init set with the one the manager picks, or clears it when there is
    // no manager.
    e->SetTarget(mgr ? mgr->GetNearTarget(e) : nullptr);
    bug::PlaceUnderRim(*t, center, spawnPoint);
}

// Pitches her about her own right axis. The rate grows with her speed, and the frame time keeps it
// independent of the frame rate.
void Queen::CrawlRotate() {
    t->RotateAround(t->Position(), t->Right(), entity->speed * 5.f * engine::Clock::DeltaTime());
}

void Queen::Crawl() {
    Entity* e = entity.Get();
    PlayClip(walkClip);
    if (!bug::ClimbOverRim(*t, *e, lastCrawlAngle, [this] { CrawlRotate(); })) return;
    // The pace is not changed on landing.
    OnIdleEnter();
    // Until this is set, DamagedEffect ignores hits, so nothing can send her into a sidestep
    // halfway over the rim.
    e->isGrounded = true;
}

// ---- Idle and the sidesteps ----

void Queen::OnIdleEnter() {
    processBehavior = &Queen::Idle;
    PlayClip("Idle");
}

// With a target she leaves on the first frame that finds the clip playing; she does not wait for
// its end. Without one she stays and restarts the clip each time it runs out.
void Queen::Idle() {
    if (!IsAnyClipPlaying()) {
        OnIdleEnter();
        return;
    }
    const Entity* target = entity->target.Get();
    if (!target) return;
    if (!target->isAlive) {
        // Over a dead target the angle goes beyond 90 degrees, which leads her away from it.
        // Clearing the flag keeps Hesitate from drawing the angle a second time.
        canGetHesitateAngle = false;
        hesitateAngle = engine::Random::Int(95, 165);
    }
    OnHesitateEnter();
}

void Queen::OnHesitateEnter() {
    processBehavior = &Queen::Hesitate;
    hesitateTime = hesitateDirTime = Now();
    hesitateDir = engine::Random::Int(0, 2) == 1;
    hesitateDelay = engine::Random::Float(2.5f, 8.5f);
    SetMoveSpeed(65, 280);
}

void Queen::Hesitate() {
    Entity* e = entity.Get();
    const Entity* target = e->target.Get();
    if (!target) {
        OnIdleEnter();
        return;
    }
    const glm::vec3 own = t->Position();
    const float turn = hesitateDir ? static_cast<float>(hesitateAngle) : -static_cast<float>(hesitateAngle);
    // The heading is the direction to the target turned about the vertical axis. At 45 to 90
    // degrees she slants past the target or circles it; at 95 to 165 she walks off.
    const glm::vec3 wanted = Manager::GetVectorRotatedAlongY(bug::PositionOf(target) - own, turn);
    bug::SwingSidestep(hesitateDirTime, hesitateDirDelay, hesitateAngle, hesitateDir);
    if (Now() - hesitateTime > hesitateDelay) {
        hesitateTime = Now();
        hesitateDelay = engine::Random::Float(2.5f, 8.5f);
    }
    // Leaving the range arms the flag again. Back in range of a dead target, she draws one wide
    // angle and restarts the sidestep; the cleared flag stops this from repeating every frame.
    if (!e->isTargetInRange) {
        canGetHesitateAngle = true;
    } else if (!e->IsTargetAlive() && canGetHesitateAngle) {
        canGetHesitateAngle = false;
        hesitateAngle = engine::Random::Int(95, 165);
        OnHesitateEnter();
        return;
    }
    PivotPose pose(e->Pivot());
    // The turn comes before the step because MoveTo aims along the pose's own forward: she walks
    // where she faces and curves gradually toward the wanted heading.
    e->LookAtGradually(pose, own + wanted, static_cast<float>(rotSpeed));
    e->MoveTo(pose, pose.Position() + pose.Forward());
    e->AlignOnGround(pose);
    e->RaycastGround(pose);
    pose.Write();
    PlayClip(walkClip);
}

// ---- Hits and death ----

void Queen::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    const Entity* e = entity.Get();
    if (!e || !e->isGrounded || !e->isAlive) return;
    // About a third of the hits send her on a new sidestep; she never flinches.
    if (engine::Random::Int(0, 100) > 65 && processBehavior != &Queen::Crawl) OnHesitateEnter();
}

void Queen::OnDieEnter() {
    processBehavior = &Queen::Die;
    entity->OnDieInit();
    PlayClip(engine::Random::Int(0, 2) == 1 ? "DieRight" : "DieLeft");
    dieTime = Now();
}

// Does nothing and sets no other state, so once dead she stays in it until something outside
// changes it.
void Queen::Die() {}

} // namespace game
