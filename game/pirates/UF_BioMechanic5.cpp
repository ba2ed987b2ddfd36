/*
 * Drives a walking machine with two independent stored steps per frame: processBehavior holds the
 * walking state, processBehavior2 the fade in or out. Routines run beside them for murmurs, the
 * remembered target, the fade toggle and the missile salvos. The fade steps and the toggle share
 * burnTime, which is 0 when fully visible and 1 when dissolved. OnCreate has to record the
 * original size, speed and range before Init scales them. Death stops the toggle and the fade
 * first, because its flicker writes the same shader amount.
 */
#include "game/pirates/UF_BioMechanic5.h"

#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/core/util/DataRange.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/PirateFlight.h"
#include "game/player/ThirdPersonCamera.h"

namespace game {

namespace {

constexpr std::string_view kWalkClip = "Walk";
constexpr std::string_view kIdleClip = "hands_idle";
constexpr std::string_view kAttackClip = "Attack";
// Materialising and dissolving each take this many seconds.
constexpr float kFadeSeconds = 3.f;

void ReadClips(engine::FieldReader& f, std::string_view field, engine::ListVector<engine::AudioClip*>& out) {
    // Every unit made reads its clip names again: into kept strings, so that a long name costs nothing.
    static engine::KeptStrings names;
    // The list is static and still holds the names of the previous read, so it is emptied before
    // the field is read into it.
    names.clear();
    f(field, names);
    out.clear();
    for (const std::string& n : names)
        if (!n.empty()) out.push_back(engine::AudioClip::Get(n));
}

} // namespace

IRONHULL_REGISTER_COMPONENT(UF_BioMechanic5, [](UF_BioMechanic5& c, FieldReader& f) {
    f("entity", c.entity)("ani", c.ani);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    ReadClips(f, "sfMurmur", c.sfMurmur);
    ReadClips(f, "sfDie", c.sfDie);
    ReadClips(f, "sfAttack", c.sfAttack);
    f("customSize", c.customSize);
    DataRange::Read(f, "missleRandomDelay", c.missleRandomDelay);
    f("missileCount", c.missileCount)("missilePoint", c.missilePoint);
    if (f.Failed()) return;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
});

using engine::Random;

void UF_BioMechanic5::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetObject().GetComponentInChildren<engine::ClipPlayer>(true);
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    pirate::InstallHooks(*this, *e, true);
    // Has to run once only, since it multiplies customSize into the current scale, speed and
    // range.
    GetOriginal();
}

void UF_BioMechanic5::OnActivate() {
    Init();
}

void UF_BioMechanic5::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    SetAnimSpeedNormal();
    SetSize();
    Reset();
    // Undoes the SetRender(false) with which DieSpasm leaves a dead unit.
    e->SetRender(true);
    StartRoutine(Murmur());
    StartRoutine(Heavylifting());
    const Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    SetMissileDelay();
    OnIdleEnter();
    OnAppearEnter();
    // The handle is kept so that DieSpasm can stop the toggling.
    disappearChance = StartRoutine(DisappearChance());
}

void UF_BioMechanic5::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) {
        e->CheckDistance(false);
        const Manager* mgr = Manager::m.Get();
        ThirdPersonCamera* camera = mgr ? mgr->thirdPersonCamera.Get() : nullptr;
        if (camera) camera->SetSplashShake(pirate::RootOf(pirate::TankUnit()), 600, 10);
        // DieSpasm clears isAlive, which ends this test, the camera shake and the distance check
        // together.
        if (!e->HasWeakSpotAlive()) OnDieEnter();
    }
    if (processBehavior) (this->*processBehavior)();
    if (processBehavior2) (this->*processBehavior2)();
    if (IsDestroyed()) return;
    e->UpdateIndicate();
    ShootMissile();
}

// ---- Size, pace and draws ----

void UF_BioMechanic5::GetOriginal() {
    const Entity* e = entity.Get();
    originalScale = t->LocalScale() * customSize;
    originalSpeed = e->speed * customSize;
    originalRange = e->range * customSize;
}

void UF_BioMechanic5::SetOriginal() {
    Entity* e = entity.Get();
    t->SetLocalScale(originalScale);
    e->speed = originalSpeed;
    e->range = originalRange;
}

void UF_BioMechanic5::SetSize() {
    // Restoring first keeps the factors of repeated activations from piling up. With originalSpeed
    // 10, a draw of 0.8 gives 8, and a later draw of 0.7 gives 7, not 5.6.
    SetOriginal();
    const float f = Random::Float(0.65f, 1.f);
    Entity* e = entity.Get();
    t->SetLocalScale(t->LocalScale() * f);
    e->speed *= f;
    e->range *= f;
}

void UF_BioMechanic5::SetAnimSpeedNormal() {
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed(kWalkClip, initialWalkSpeed);
}

void UF_BioMechanic5::Reset() {
    ResetHesitateDelay();
    ResetHesitateDirDelay();
    ResetHesitateAngle();
    ResetHesitateDir();
    ResetThreatDelay();
}

void UF_BioMechanic5::ResetHesitateDelay() {
    hesitateDelay = Random::Float(2.5f, 8.5f);
}

void UF_BioMechanic5::ResetHesitateDirDelay() {
    hesitateDirDelay = Random::Float(3.5f, 8.5f);
}

void UF_BioMechanic5::ResetHesitateAngle() {
    // Whole degrees from 45 to 89, so the slanted course still closes in on the target.
    hesitateAngle = Random::Int(45, 90);
}

void UF_BioMechanic5::ResetThreatDelay() {
    threatDelay = Random::Float(6.5f, 21.5f);
}

void UF_BioMechanic5::ResetHesitateDir() {
    hesitateDir = Random::Int(0, 2) == 1;
}

void UF_BioMechanic5::SetShaderSliceAmount(float amount) {
    if (Entity* e = entity.Get()) pirate::SetSliceAmount(*e, amount);
}

float UF_BioMechanic5::GetShaderSliceAmount() {
    Entity* e = entity.Get();
    return e ? pirate::GetSliceAmount(*e, burnTime) : burnTime;
}

// ---- Routines ----

engine::Routine UF_BioMechanic5::Murmur() {
    co_await engine::Seconds(static_cast<float>(Random::Int(0, 3)));
    for (;;) {
        const Entity* e = entity.Get();
        // Each round has an even chance to stay silent, so the real gap between murmurs is often
        // several intervals long.
        if (e && e->isAlive && Random::Int(0, 2) == 1) PlayRandom(sfMurmur);
        co_await engine::Seconds(static_cast<float>(Random::Int(murmurInterval[0], murmurInterval[1])));
    }
}

engine::Routine UF_BioMechanic5::Heavylifting() {
    for (;;) {
        // Only remembers the current target, every 3 to 4 s; the target itself is set in Init.
        if (Entity* e = entity.Get(); e && e->isAlive && e->target) e->lastTarget = e->target;
        co_await engine::Seconds(static_cast<float>(Random::Int(3, 5)));
    }
}

engine::Routine UF_BioMechanic5::DisappearChance() {
    co_await engine::Seconds(static_cast<float>(Random::Int(5, 10)));
    for (;;) {
        if (const Entity* e = entity.Get(); e && e->isAlive) {
            // burnTime tells which way to go: a finished appearance leaves it at or below 0, a
            // finished dissolve at 1 or above. The shortest wait of 5 s leaves room for the 3 s
            // fade.
            if (burnTime < 1.f)
                OnDisappearEnter();
            else
                OnAppearEnter();
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(5, 10)));
    }
}

engine::Routine UF_BioMechanic5::DieSpasm() {
    if (Entity* e = entity.Get()) e->isAlive = false;
    // The toggle and the running fade both have to go, or their steps would overwrite the flicker
    // amounts written below.
    StopRoutine(disappearChance);
    processBehavior2 = nullptr;
    // 100 rounds of 0.05 to 0.1 s make the flicker last about 5 to 10 s. OnDieInit waits until it
    // is over.
    for (int i = 0; i < 100; ++i) {
        SetShaderSliceAmount(Random::Float(0.1f, 1.f));
        co_await engine::Seconds(Random::Float(0.05f, 0.1f));
    }
    // Fetched again, because the reference may have become empty during the waits.
    if (Entity* e = entity.Get()) {
        e->OnDieInit();
        e->SetRender(false);
    }
}

void UF_BioMechanic5::SetMissileDelay() {
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(missleRandomDelay[0], missleRandomDelay[1]));
}

void UF_BioMechanic5::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    // The new delay counts from the start of the salvo, not from its last missile.
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

engine::Routine UF_BioMechanic5::ShootMissileSequenced() {
    for (int i = 0; i < missileCount; ++i) {
        pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, Random::Float(0.5f, 1.5f), true);
        co_await engine::Seconds(0.25f);
    }
}

// ---- Helpers ----

void UF_BioMechanic5::PlayRandom(const engine::ListVector<engine::AudioClip*>& clips) {
    // Leaves before the draw, since an empty list has no valid index, not even 0.
    if (clips.empty()) return;
    if (Entity* e = entity.Get()) e->Play(clips[static_cast<size_t>(Random::Int(0, static_cast<int>(clips.size())))]);
}

void UF_BioMechanic5::PlayClip(std::string_view clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

bool UF_BioMechanic5::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    // A missing player counts as not playing, so the states that wait for a clip to end do not
    // hang on it.
    return a && a->IsPlaying();
}

// ---- Walking states ----

void UF_BioMechanic5::OnIdleEnter() {
    processBehavior = &UF_BioMechanic5::Idle;
    PlayClip(kIdleClip);
}

void UF_BioMechanic5::Idle() {
    const Entity* target = entity->target.Get();
    if (!target) return;
    if (!target->isAlive) {
        OnHesitateMoveAway();
        return;
    }
    // The draw is 0 to 99, so 26 values of 100 charge straight away and the rest take the slanted
    // course.
    if (Random::Int(0, 100) < 26)
        OnChaseEnter();
    else
        OnHesitateEnter();
}

void UF_BioMechanic5::OnHesitateEnter() {
    processBehavior = &UF_BioMechanic5::Hesitate;
    // Both clocks restart here, but the angle is left alone because OnHesitateMoveAway sets its
    // own just before calling this.
    hesitateTime = hesitateDirTime = pirate::Now();
    ResetHesitateDir();
    ResetHesitateDelay();
}

void UF_BioMechanic5::OnHesitateMoveAway() {
    // Cleared so that Hesitate does not call this again every frame while the dead target is still
    // in range; leaving the range sets it again.
    canGetHesitateAngle = false;
    // Angles above 90 degrees lead away from the target. At 120 the cosine is -0.5, so half of
    // each step's length adds to the distance; at 60 the same half would reduce it.
    hesitateAngle = Random::Int(95, 165);
    OnHesitateEnter();
}

void UF_BioMechanic5::Hesitate() {
    Entity* e = entity.Get();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    const glm::vec3 own = t->Position();
    const float turn = hesitateDir ? static_cast<float>(hesitateAngle) : -static_cast<float>(hesitateAngle);
    // Turns the line to the target sideways around Y and keeps its length. It is computed before
    // the flip below, so a new side or angle shows from the next frame on.
    const glm::vec3 offset = Manager::GetVectorRotatedAlongY(pirate::RootOf(e->target.Get()) - own, turn);
    if (pirate::Now() - hesitateDirTime > hesitateDirDelay) {
        hesitateDirTime = pirate::Now();
        ResetHesitateDirDelay();
        // Draws 45 to 89 again, which also ends a move-away course: from then on the walker heads
        // back in.
        ResetHesitateAngle();
        hesitateDir = !hesitateDir;
    }
    if (pirate::Now() - hesitateTime > hesitateDelay) {
        hesitateTime = pirate::Now();
        ResetHesitateDelay();
        // With a dead target the walker keeps hesitating on a fresh delay instead of charging.
        if (e->IsTargetAlive()) {
            OnChaseEnter();
            return;
        }
    }
    if (!e->isTargetInRange) {
        canGetHesitateAngle = true;
    } else if (!e->IsTargetAlive() && canGetHesitateAngle) {
        OnHesitateMoveAway();
        return;
    }
    e->LookAt(own + offset);
    e->MoveTo(own + offset);
    e->AlignOnGround();
    e->RaycastGround();
    PlayClip(kWalkClip);
}

void UF_BioMechanic5::OnChaseEnter() {
    processBehavior = &UF_BioMechanic5::Chase;
}

void UF_BioMechanic5::Chase() {
    Entity* e = entity.Get();
    e->LookAt(e->target.Get());
    e->MoveTo(e->target.Get());
    PlayClip(kWalkClip);
    e->AlignOnGround();
    e->RaycastGround();
    // No timer ends the charge. It falls back to Idle on an empty target, and a hit can pull it
    // into Damaged.
    if (!e->target) OnIdleEnter();
}

void UF_BioMechanic5::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    const Entity* e = entity.Get();
    // The isAlive test keeps a hit during the death flicker from replacing the Die step with
    // Damaged.
    if (e && e->isGrounded && e->isAlive) OnDamagedEnter();
}

void UF_BioMechanic5::OnDamagedEnter() {
    processBehavior = &UF_BioMechanic5::Damaged;
    entity->damagedTime = pirate::Now();
    if (engine::ClipPlayer* a = ani.Get()) {
        // Gives a speed of 3.5 to 3.99, for example 3.72 for a draw of 372, so the flinch is
        // short.
        a->SetSpeed(kIdleClip, static_cast<float>(Random::Int(350, 400)) / 100.f);
        a->Play(kIdleClip);
    }
}

void UF_BioMechanic5::Damaged() {
    if (IsAnyClipPlaying()) return;
    // Besides the end of the clip, more than 0.1 s has to pass, which also holds the state briefly
    // when there is no player.
    if (pirate::Now() - entity->damagedTime > 0.1f) OnHesitateEnter();
}

void UF_BioMechanic5::OnDieEnter() {
    Entity* e = entity.Get();
    if (!e->isAlive) return;
    processBehavior = &UF_BioMechanic5::Die;
    PlayRandom(sfDie);
    StartRoutine(DieSpasm());
}

// Deliberately an empty step: it keeps the walking states from moving the body while DieSpasm runs
// on its own.
void UF_BioMechanic5::Die() {}

// ---- States reached only through scene data ----

void UF_BioMechanic5::OnAttackEnter() {
    processBehavior = &UF_BioMechanic5::Attack;
    Entity* e = entity.Get();
    e->hasAttacked = false;
    e->startTime_a = pirate::Now();
    SetAnimSpeedNormal();
    PlayClip(kAttackClip);
    PlayRandom(sfAttack);
}

void UF_BioMechanic5::Attack() {
    Entity* e = entity.Get();
    // The hit lands once, more than 0.2 s after the start; hasAttacked bars a second one until
    // OnAttackEnter clears it.
    if (!e->hasAttacked && pirate::Now() - e->startTime_a > 0.2f) {
        e->hasAttacked = true;
        DamageTarget();
    }
    if (!IsAnyClipPlaying() && !e->isTargetInRange) OnChaseEnter();
}

void UF_BioMechanic5::DamageTarget() {
    Entity* e = entity.Get();
    Entity* target = e->target.Get();
    if (target && target->isAlive && Manager::IsTargetEnemy(target, e))
        target->Damaged(e, e->damage, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
}

bool UF_BioMechanic5::ThreatChance() {
    // A true result means the state has already changed to Threaten, so the caller should not go
    // on with its own step.
    if (!(pirate::Now() - threatTime > threatDelay)) return false;
    threatTime = pirate::Now();
    ResetThreatDelay();
    OnThreatenEnter();
    return true;
}

void UF_BioMechanic5::OnThreatenEnter() {
    processBehavior = &UF_BioMechanic5::Threaten;
    Entity* e = entity.Get();
    dirBeforeThreat = t->Forward();
    if (const Entity* target = e->target.Get()) {
        glm::vec3 at = pirate::RootOf(target);
        // Levelled to its own height, so the walker turns toward the target without tilting up or
        // down.
        at.y = t->Position().y;
        e->LookAt(at);
    }
    e->AlignOnGround();
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed(kAttackClip, 4.5f);
    ThreatenAnim(kAttackClip);
    PlayRandom(sfMurmur);
}

void UF_BioMechanic5::ThreatenAnim(std::string_view clip) {
    if (engine::ClipPlayer* a = ani.Get()) {
        a->SetSpeed(clip, static_cast<float>(Random::Int(350, 400)) / 100.f);
        a->Play(clip);
    }
}

void UF_BioMechanic5::Threaten() {
    if (!IsAnyClipPlaying()) OnIdleEnter();
}

void UF_BioMechanic5::OnFleeEnter() {
    processBehavior = &UF_BioMechanic5::Flee;
    fleeTime = pirate::Now();
    fleeDelay = static_cast<float>(Random::Int(1, 8));
    const Entity* target = entity->target.Get();
    // Starts from the target's position and heading, or from its own when there is no target node.
    const engine::Node* from = target && target->t ? target->t : t;
    const float turn = static_cast<float>(Random::Int(-45, 45));
    fleeDest = from->Position() + Manager::GetVectorRotatedAlongY(from->Forward(), turn) * 1000.f;
}

void UF_BioMechanic5::Flee() {
    Entity* e = entity.Get();
    PlayClip(kWalkClip);
    e->LookAt(fleeDest);
    e->MoveTo(fleeDest);
    e->AlignOnGround();
    e->RaycastGround();
    // Ends on the timer of 1 to 7 s, not on arrival; the point 1000 units out just gives a steady
    // heading.
    if (pirate::Now() - fleeTime > fleeDelay) OnIdleEnter();
}

// ---- Dissolve cycle ----

void UF_BioMechanic5::OnAppearEnter() {
    // A repeated call during the fade must neither reset burnTime to 1 nor move the walker again.
    if (processBehavior2 == &UF_BioMechanic5::Appear) return;
    processBehavior2 = &UF_BioMechanic5::Appear;
    burnTime = 1.f;
    // The first appearance stays where the unit was placed; later ones jump to a spot around the
    // tank. The flag is never cleared here, so a reused unit jumps as well.
    if (entity->isAlive && hasAppearedFirstTime) {
        const glm::vec3 near = pirate::RootOf(pirate::TankUnit()) +
                               Manager::GetRandomPos(static_cast<float>(Random::Int(100, 400)));
        t->SetPosition(near);
    }
    hasAppearedFirstTime = true;
}

void UF_BioMechanic5::Appear() {
    // Drops by 1/180 in a frame of 1/60 s, so the full way from 1 to 0 takes 3 s at any frame
    // rate.
    burnTime -= engine::Clock::DeltaTime() / kFadeSeconds;
    SetShaderSliceAmount(burnTime);
    if (GetShaderSliceAmount() <= 0.f) processBehavior2 = nullptr;
}

void UF_BioMechanic5::OnDisappearEnter() {
    if (processBehavior2 == &UF_BioMechanic5::Disappear) return;
    processBehavior2 = &UF_BioMechanic5::Disappear;
    burnTime = 0.f;
}

void UF_BioMechanic5::Disappear() {
    burnTime += engine::Clock::DeltaTime() / kFadeSeconds;
    SetShaderSliceAmount(burnTime);
    // Stopping at 1 or above is what DisappearChance reads as dissolved; the walker keeps its
    // place until OnAppearEnter moves it.
    if (burnTime >= 1.f) processBehavior2 = nullptr;
}

} // namespace game
