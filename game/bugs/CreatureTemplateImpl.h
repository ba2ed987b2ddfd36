/*
 * Runs the life of one pooled creature as a state machine, with the constants of `Kind` choosing
 * branches at compile time. OnCreate hangs the hooks on the Entity and measures the base values;
 * Init then readies a spawn, and OnUpdate hands over to the frame step. Control goes from Crawl
 * through Idle, Rise or Approach into wandering, charging, threatening and biting, while hits and
 * death cut in through the Entity's hooks. Death leads by timers through Die to Disappear, which
 * gives the creature back to its pool. Two routines run beside the states, one for ambient sounds
 * and one that redraws the pace, so speed can change in the middle of a state.
 */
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
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "game/bugs/ClipCheck.h"
#include "game/bugs/BugCommon.h"
#include "game/bugs/CreatureTemplate.h"
#include "game/core/util/DataRange.h"
#include "game/core/units/Entity.h"
#include "game/core/units/PivotPose.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/pools/TemplatePool.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasSideWarning.h"
#include "game/player/TIManager.h"
#include "game/player/Tank.h"

namespace game {

namespace creature_detail {

// Starts or stops tracking a unit on the side-warning panel, when the panel can be had.
inline void SideWarning(Entity* unit, bool isTracked) {
    CanvasSideWarning* panel = Manager::GetCanvasSideWarning();
    if (!panel) return;
    if (isTracked)
        panel->Add(unit);
    else
        panel->Remove(unit);
}

} // namespace creature_detail

template <class Kind>
CreatureTemplate<Kind>::CreatureTemplate() : initialWalkSpeed(Kind::kInitialWalkSpeed) {}

template <class Kind> void CreatureTemplate<Kind>::ReadFields(CreatureTemplate& c, engine::FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("pool", c.pool);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    bug::ReadClips(f, "sfMurmur", c.sfMurmur);
    bug::ReadClips(f, "sfDie", c.sfDie);
    bug::ReadClips(f, "sfAttack", c.sfAttack);
    f("customSize", c.customSize);
    // Stops here after a failed read, so the range check below judges only values that were read.
    if (f.Failed()) return;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
}

template <class Kind>
std::string CreatureTemplate<Kind>::CheckClips(const CreatureTemplate&,
                                               const std::vector<const engine::Component*>& siblings) {
    // Every numbered clip the kind may draw, or the plain name.
    auto variants = [](std::string_view clip, int count, std::vector<std::string>& out) {
        if (count <= 0) out.emplace_back(clip);
        for (int i = 1; i <= count; ++i)
            out.push_back(std::string(clip) + std::to_string(i));
    };
    // Idle, Threaten, Attack and Damaged watch for IsAnyClipPlaying to turn false, so a looping
    // clip here would hold a creature in its state. A count of 2 for "atack" demands "atack1" and
    // "atack2"; a count of 0 demands "atack" itself.
    std::vector<std::string> playOnce;
    variants(Kind::kAttackClip, Kind::kAttackClipCount, playOnce);
    variants(Kind::kFlinchClip, Kind::kFlinchClipCount, playOnce);
    playOnce.emplace_back(Kind::kIdleClip);
    if constexpr (Kind::kIsHeavy) variants("death", 2, playOnce);
    // The walk clip need only exist: the moving states ask for it again on each frame, and none of
    // them waits for it to end.
    return CheckCreatureClips(siblings, {std::string(Kind::kWalkClip)}, playOnce);
}

template <class Kind> bool CreatureTemplate<Kind>::Register(const char* name) {
    // The clip check is attached only when the registration itself succeeded, because && stops at
    // the first false.
    return engine::ComponentRegistry::Register<CreatureTemplate>(
               name, [](CreatureTemplate& c, engine::FieldReader& f) { ReadFields(c, f); }) &&
           engine::ComponentRegistry::SetSiblingCheck<CreatureTemplate>(&CheckClips);
}

template <class Kind> float CreatureTemplate<Kind>::Now() {
    return static_cast<float>(engine::Clock::Time());
}

// ---- Creation and activation ----

template <class Kind> void CreatureTemplate<Kind>::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    // Resolved once here, so the moving states play the walk by id instead of by name. It must
    // follow the lookup of `ani` above.
    if (const engine::ClipPlayer* a = ani.Get()) walkClip = a->IdOf(Kind::kWalkClip);
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    // Without an Entity the method has already returned and `t` stays null; OnUpdate and Init test
    // for the same case before they touch anything.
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

    // Must come after `t` is set, which it dereferences, and before the first SetSize, or a random
    // size would be taken for the base values.
    GetOriginal();
    // The heavy kind has no burst parts: its body lies there through death.
    if constexpr (!Kind::kIsHeavy) e->SetParts();
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

template <class Kind> void CreatureTemplate<Kind>::OnActivate() {
    Init();
}

template <class Kind> void CreatureTemplate<Kind>::Init() {
    Entity* e = entity.Get();
    // Both OnActivate and OnCrawlEnter come through here, and this flag turns the second call of a
    // spawn into a no-op. Without it the routines below would be started twice.
    if (!e || e->hasInitPool) return;
    // A full registry destroys the creature inside its own registration: nothing of it may run on.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    // Sets the clip speeds, size and timers afresh, since a pooled creature still carries those of
    // its previous life.
    SetAnimSpeedNormal();
    SetSize();
    Reset();
    lastCrawlAngle = 0.f;
    if constexpr (!Kind::kIsHeavy) {
        // Undoes the swap made in OnDieEnter, which hid the intact body and showed the burst
        // parts.
        e->SetRender(true);
        e->SetRenderExp(false);
    }
    StartRoutine(Murmur());
    StartRoutine(Heavylifting());
    Manager* mgr = Manager::m.Get();
    // A first target, the manager's user; OnCrawlEnter replaces it with the nearest one. With no
    // manager the target is null.
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    if constexpr (Kind::kIsHeavy) {
        if (mgr) mgr->SetNotableEnemyRadarCircle(e);
    } else {
        e->InitParts();
    }
    // Tracked from here, while still under the ground, until its death.
    if constexpr (Kind::kIsHeavy || Kind::kExplodes) creature_detail::SideWarning(e, true);
}

template <class Kind> void CreatureTemplate<Kind>::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    bug::StepFrame(*this, *e, false);
    // The frame step may end with the creature destroyed, so its members must not be touched after
    // that.
    if (IsDestroyed()) return;
    if constexpr (Kind::kFlies) ProcessFloatAbove();
}

// ---- Base values, size and pace ----

template <class Kind> void CreatureTemplate<Kind>::GetOriginal() {
    const bug::BaseValues base = bug::Measure(*t, *entity, customSize, customSize);
    originalScale = base.scale;
    originalSpeed = base.speed;
    originalRange = base.range;
}

template <class Kind> void CreatureTemplate<Kind>::SetOriginal() {
    bug::Restore(*t, *entity, originalScale, originalSpeed, originalRange);
}

template <class Kind> void CreatureTemplate<Kind>::SetSize() {
    // Goes back to the base values first, so that a new size starts from them and not from the
    // size of the previous spawn.
    SetOriginal();
    bug::Resize(*t, *entity, engine::Random::Float(0.65f, 1.f), true, true);
}

template <class Kind> void CreatureTemplate<Kind>::SetAnimSpeedNormal() {
    engine::ClipPlayer* a = ani.Get();
    if (!a) return;
    a->SetSpeed(Kind::kWalkClip, initialWalkSpeed);
    // Numbered attack clips keep their own speed.
    if constexpr (Kind::kAttackClipCount == 0) a->SetSpeed(Kind::kAttackClip, 2.5f);
    // Chosen at compile time. For `Unset` neither branch is compiled in, and the idle clip keeps
    // its own speed.
    if constexpr (Kind::kIdleClipSpeed == IdleClipSpeed::WalkSpeed)
        a->SetSpeed(Kind::kIdleClip, initialWalkSpeed);
    else if constexpr (Kind::kIdleClipSpeed == IdleClipSpeed::One)
        a->SetSpeed(Kind::kIdleClip, 1.f);
    if constexpr (Kind::kIsHeavy) {
        a->SetSpeed("death1", 0.5f);
        a->SetSpeed("death2", 0.5f);
    }
}

template <class Kind> void CreatureTemplate<Kind>::Reset() {
    // These first draws make creatures spawned together drift apart. The angle is 45 to 89
    // degrees, below a right angle, so the zig-zag still closes in on the target.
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
    // One draw serves both the movement and the walk clip, which keeps the feet in step with the
    // ground covered. With originalSpeed 4 and initialWalkSpeed 2, a draw of 150 gives speed 6 and
    // clip speed 3. Both start from base values, so repeated calls do not compound.
    const int p = engine::Random::Int(min, max);
    if (Entity* e = entity.Get()) e->speed = static_cast<float>(p) * originalSpeed / 100.f;
    if (engine::ClipPlayer* a = ani.Get())
        a->SetSpeed(Kind::kWalkClip, initialWalkSpeed * static_cast<float>(p) / 100.f);
}

// ---- Routines ----

template <class Kind> engine::Routine CreatureTemplate<Kind>::Murmur() {
    // Waits 0, 1 or 2 seconds first, so creatures spawned together need not sound together.
    co_await engine::Seconds(static_cast<float>(engine::Random::Int(0, 3)));
    for (;;) {
        const Entity* e = entity.Get();
        // Sounds on about half of the turns. A dead creature stays silent, but the loop goes on.
        if (e && e->isAlive && engine::Random::Int(0, 2) == 1) PlayRandom(sfMurmur);
        co_await engine::Seconds(
            static_cast<float>(engine::Random::Int(murmurInterval[0], murmurInterval[1])));
    }
}

template <class Kind> engine::Routine CreatureTemplate<Kind>::Heavylifting() {
    for (;;) {
        // Runs whatever the state, so a pace set on entering Chase or Hesitate lasts only until
        // the next turn here, which comes every 3 or 4 seconds. A dead creature is skipped and
        // keeps its last pace.
        if (Entity* e = entity.Get(); e && e->isAlive) {
            // Copied only when there is a target, so lastTarget still names the previous one after
            // the target is lost.
            if (e->target) e->lastTarget = e->target;
            SetMoveSpeed(100, Kind::kPaceMax);
        }
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(3, 5)));
    }
}

// ---- Helpers ----

template <class Kind> void CreatureTemplate<Kind>::PlayRandom(const engine::ListVector<engine::AudioClip*>& clips) {
    // An empty list must leave here, since there would be no valid index to draw below.
    if (clips.empty()) return;
    if (Entity* e = entity.Get())
        e->Play(clips[static_cast<size_t>(engine::Random::Int(0, static_cast<int>(clips.size())))]);
}

template <class Kind> void CreatureTemplate<Kind>::PlayClip(std::string_view clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

template <class Kind> void CreatureTemplate<Kind>::PlayClip(engine::ClipId clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

template <class Kind> bool CreatureTemplate<Kind>::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

template <class Kind> void CreatureTemplate<Kind>::FollowGround() {
    // For a flier this does nothing at all, whereas the overload below still writes the pose it is
    // given.
    if constexpr (!Kind::kFlies) {
        PivotPose pose(entity->Pivot());
        FollowGround(pose);
    }
}

template <class Kind> void CreatureTemplate<Kind>::FollowGround(PivotPose& pose) {
    if constexpr (!Kind::kFlies) {
        Entity* e = entity.Get();
        e->AlignOnGround(pose);
        e->RaycastGround(pose);
    }
    // Outside the flier test on purpose: the turn and the step taken earlier on `pose` reach the
    // node only through this write.
    pose.Write();
}

template <class Kind> std::string CreatureTemplate<Kind>::NumberedClip(std::string_view clip, int count) {
    if (count <= 0) return std::string(clip);
    // The upper bound of the draw is excluded, hence count + 1: for a count of 2 it draws from 1
    // up to 3 and yields 1 or 2.
    return std::string(clip) + std::to_string(engine::Random::Int(1, count + 1));
}

template <class Kind> glm::vec3 CreatureTemplate<Kind>::TargetPosition() const {
    const Entity* target = entity->target.Get();
    // Without a target it answers with the creature's own position, so an offset worked out from
    // it is zero.
    if (!target) return t->Position();
    return target->t ? target->t->Position() : target->GetNode().Position();
}

// ---- Threat and bite ----

template <class Kind> bool CreatureTemplate<Kind>::ThreatChance() {
    // The heavy kind never stops to threaten.
    if constexpr (Kind::kIsHeavy) return false;
    // The timer also runs on during states that never ask, so a threat may come in the first frame
    // of wandering or charging. After true the state has already changed, and the caller must
    // return without moving on.
    if (!(Now() - threatTime > threatDelay)) return false;
    threatTime = Now();
    threatDelay = engine::Random::Float(6.5f, 21.5f);
    OnThreatenEnter();
    return true;
}

template <class Kind> void CreatureTemplate<Kind>::ThreatenAnim(std::string_view clip) {
    // 350 to 399 hundredths, so a speed of 3.5 to 3.99. It stays on the clip until
    // SetAnimSpeedNormal sets it back for a bite.
    const float speed = static_cast<float>(engine::Random::Int(350, 400)) / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) {
        a->SetSpeed(clip, speed);
        a->Play(clip);
    }
}

template <class Kind> void CreatureTemplate<Kind>::DamageTarget() {
    Entity* e = entity.Get();
    // A blow that does not land makes no sound, because Strike's false ends the method here.
    if (!e || !bug::Strike(*e)) return;
    // A blow that blows the biter up makes its own noise.
    if constexpr (Kind::kExplodes) return;
    // The scene's tank, as the manager made it; a creature never makes one of its own.
    if (Tank* tank = Manager::tank.Get())
        if (Entity* hit = e->target.Get())
            tank->PlayMeleeHit(hit->t ? hit->t->Position() : hit->GetNode().Position());
}

template <class Kind> void CreatureTemplate<Kind>::CrawlRotate() {
    // The pitch follows the current speed and the frame time, so it does not depend on the frame
    // rate. At speed 4, a kCrawlPitch of 25 and a frame of 0.02 s it turns by 2 degrees.
    const float degrees = entity->speed * Kind::kCrawlPitch * engine::Clock::DeltaTime();
    t->RotateAround(t->Position(), t->Right(), degrees);
}

// ---- Climbing out ----

template <class Kind>
void CreatureTemplate<Kind>::OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit,
                                          glm::vec3 spawnPoint) {
    // Makes sure the set-up has run, whichever of activation and this hook comes first. It can end
    // with the creature destroyed, hence the test that follows.
    Init();
    Entity* e = entity.Get();
    if (IsDestroyed() || !e) return;
    processBehavior = &CreatureTemplate::Crawl;
    // Off for the whole climb-out. DamagedEffect asks for it, so a hit down here causes no flinch
    // that would break off the climb.
    e->isGrounded = false;
    e->rayHit = rayHit;
    const Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->GetNearTarget(e) : nullptr);
    // Starts the wait for the first threat at the climb-out, not at the time left over from an
    // earlier life.
    threatTime = Now();
    bug::PlaceUnderRim(*t, center, spawnPoint);
    // Gives the rise a height to aim at. It draws only when the interval has run out, so a flier
    // may also keep the height it had.
    if constexpr (Kind::kFlies) ProcessFloatAbove();
    // The heavy kind climbs out slowly, until the re-pacing next draws a pace.
    if constexpr (Kind::kIsHeavy) SetMoveSpeed(50, 80);
}

template <class Kind> void CreatureTemplate<Kind>::Crawl() {
    Entity* e = entity.Get();
    PlayClip(walkClip);
    // Stays in this state until the rim is passed. The tilt kept in lastCrawlAngle carries over
    // from frame to frame, which is why Init clears it.
    if (!bug::ClimbOverRim(*t, *e, lastCrawlAngle, [this] { CrawlRotate(); })) return;
    if constexpr (Kind::kFlies)
        OnRiseEnter();
    else if constexpr (Kind::kIsHeavy)
        OnApproachEnter();
    else
        OnIdleEnter();
    // A flier keeps the flag in the air, so that it can be hit, flinch and be targeted.
    e->isGrounded = true;
}

// ---- Idle, wandering and charging ----

template <class Kind> void CreatureTemplate<Kind>::OnIdleEnter() {
    processBehavior = &CreatureTemplate::Idle;
    PlayClip(Kind::kIdleClip);
}

template <class Kind> void CreatureTemplate<Kind>::Idle() {
    // The clip ran out while there was nothing to do, so it is started again. In the frames where
    // it plays, a present target makes the creature leave Idle at once.
    if (!IsAnyClipPlaying()) {
        OnIdleEnter();
        return;
    }
    const Entity* target = entity->target.Get();
    // Without a target it stays here, repeating the idle clip.
    if (!target) return;
    if (!target->isAlive) {
        canGetHesitateAngle = false;
        // An angle of 95 to 164 degrees, beyond a right angle, leads the creature away from the
        // dead target instead of towards it.
        hesitateAngle = engine::Random::Int(95, 165);
        OnHesitateEnter();
        return;
    }
    // The draw is 0 to 99, so 26 times in 100 it charges and otherwise it wanders.
    if (engine::Random::Int(0, 100) < 26)
        OnChaseEnter();
    else
        OnHesitateEnter();
}

template <class Kind> void CreatureTemplate<Kind>::OnHesitateEnter() {
    processBehavior = &CreatureTemplate::Hesitate;
    // Restarts both the wandering and the side-changing timers. hesitateAngle is left alone, so an
    // angle drawn just before this call, as for a dead target, stays in force.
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
    // The line to the target, turned about the vertical axis and taken anew each frame. With the
    // target 10 units ahead and an angle of 60 to the right, the goal lies 10 units off at 60
    // degrees, so about half of each step closes the distance.
    const glm::vec3 offset = Manager::GetVectorRotatedAlongY(TargetPosition() - own, turn);
    // Comes after the offset is worked out, so any new angle or side shows from the next frame on.
    bug::SwingSidestep(hesitateDirTime, hesitateDirDelay, hesitateAngle, hesitateDir);
    if (ThreatChance()) return;
    // When the time is up a living target is charged. With a dead one the timer just restarts and
    // the wandering goes on.
    if (Now() - hesitateTime > hesitateDelay) {
        hesitateTime = Now();
        hesitateDelay = engine::Random::Float(2.5f, 8.5f);
        if (e->IsTargetAlive()) {
            OnChaseEnter();
            return;
        }
    }
    // This flag lets a dead target turn the creature away once per approach. It is set while the
    // target is out of range and cleared by the redraw below, so the angle is not drawn again in
    // each frame spent in range.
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
    // The point form of MoveTo keeps the creature's own height, so a flier's hover height changes
    // only where it looks, never how high it flies.
    PivotPose pose(e->Pivot());
    // floatHeight is zero for kinds that do not fly, since ProcessFloatAbove is called only for
    // fliers.
    e->LookAndMoveTo(pose, own + offset + floatHeight);
    FollowGround(pose);
    PlayClip(walkClip);
}

template <class Kind> void CreatureTemplate<Kind>::OnChaseEnter() {
    processBehavior = &CreatureTemplate::Chase;
    SetMoveSpeed(220, 280);
}

template <class Kind> void CreatureTemplate<Kind>::Chase() {
    Entity* e = entity.Get();
    PivotPose pose(e->Pivot());
    e->LookAndMoveTo(pose, e->target.Get());
    PlayClip(walkClip);
    FollowGround(pose);
    // The threat is tried before the target is tested, so a creature can threaten with no target
    // at all; OnThreatenEnter allows for that.
    if (ThreatChance()) return;
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    // A dead target in range goes this way too: OnAttackEnter finds it dead and turns to Idle,
    // which then sends the creature wandering off.
    if (e->isTargetInRange) OnAttackEnter();
}

// ---- Threat ----

template <class Kind> void CreatureTemplate<Kind>::OnThreatenEnter() {
    processBehavior = &CreatureTemplate::Threaten;
    Entity* e = entity.Get();
    if (e->target) e->LookAt(TargetPosition());
    if constexpr (!Kind::kFlies) e->AlignOnGround();
    ThreatenAnim(Kind::kAttackClip);
    PlayRandom(sfMurmur);
}

template <class Kind> void CreatureTemplate<Kind>::Threaten() {
    if constexpr (!Kind::kFlies) entity->AlignOnGround();
    // Leaves when the threat clip has played out, and Idle picks the next move. The test of
    // isAlive keeps a dead creature from being set back to Idle.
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
    // Cleared on each entry, so Attack lands one blow per run of the clip, timed from startTime_a.
    e->hasAttacked = false;
    e->startTime_a = Now();
    // Clears whatever still plays, so that Attack's wait for the end of a clip is about the attack
    // clip alone.
    if (engine::ClipPlayer* a = ani.Get()) a->Stop();
    // Takes back the faster speed a threat may have left on the attack clip. It also puts the walk
    // clip at its base speed until the next SetMoveSpeed.
    SetAnimSpeedNormal();
    PlayClip(NumberedClip(Kind::kAttackClip, Kind::kAttackClipCount));
    PlayRandom(sfAttack);
}

template <class Kind> void CreatureTemplate<Kind>::Attack() {
    Entity* e = entity.Get();
    if constexpr (Kind::kExplodes) {
        // One blow when the target is still in range, and it goes up with it in any case.
        if (e->isTargetInRange) DamageTarget();
        // Must return after this: the tests below could otherwise store another state over Die.
        OnDieEnter();
        return;
    }
    PivotPose pose(e->Pivot());
    if (e->target) e->LookAt(pose, e->target.Get());
    FollowGround(pose);
    // Strikes in the first frame past the delay: with a kBiteDelay of 0.4 and a start at 10.0,
    // that is the first frame after 10.4. The flag keeps later frames of the same clip from
    // striking again.
    if (!e->hasAttacked && Now() - e->startTime_a > Kind::kBiteDelay) {
        e->hasAttacked = true;
        DamageTarget();
    }
    // Read once, after the blow. The clip plays to its end even when the target steps out of
    // range; then the creature charges after it, or bites again if it is still near.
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
    // Another hit during a flinch passes as well and starts the flinch over.
    const Entity* e = entity.Get();
    if (e && e->isGrounded && e->isAlive) OnDamagedEnter();
}

template <class Kind> void CreatureTemplate<Kind>::OnDamagedEnter() {
    processBehavior = &CreatureTemplate::Damaged;
    entity->damagedTime = Now();
    const std::string clip = NumberedClip(Kind::kFlinchClip, Kind::kFlinchClipCount);
    const float speed =
        static_cast<float>(engine::Random::Int(Kind::kFlinchSpeedMin, Kind::kFlinchSpeedMax)) / 100.f;
    if (engine::ClipPlayer* a = ani.Get()) {
        a->SetSpeed(clip, speed);
        a->Play(clip);
    }
}

template <class Kind> void CreatureTemplate<Kind>::Damaged() {
    if (IsAnyClipPlaying()) return;
    // The flinch lasts at least 0.1 s, even where there is no clip to wait for.
    if (!(Now() - entity->damagedTime > 0.1f)) return;
    if constexpr (Kind::kExplodes) {
        // The draw is 0 to 99, so 91 to 99 flee: 9 times in 100.
        if (engine::Random::Int(0, 100) > 90)
            OnFleeEnter();
        else
            OnIdleEnter();
    } else {
        OnHesitateEnter();
    }
}

template <class Kind> void CreatureTemplate<Kind>::OnDieEnter() {
    processBehavior = &CreatureTemplate::Die;
    Entity* e = entity.Get();
    // Reached through the Entity's hook, and directly from Attack when an exploding kind goes up
    // at its target.
    e->OnDieInit();
    if constexpr (Kind::kIsHeavy) {
        // Draws "death1" or "death2", both slowed to half speed by SetAnimSpeedNormal.
        PlayClip(NumberedClip("death", 2));
        PlayRandom(sfDie);
        dieTime = Now();
        creature_detail::SideWarning(e, false);
        return;
    }
    e->SetRender(false);
    e->SetRenderExp(true);
    // The intact body is hidden from here on: its clips would only move what nobody sees.
    if (engine::ClipPlayer* a = ani.Get()) a->Stop();
    PlayRandom(sfDie);
    dieTime = Now();
    if constexpr (Kind::kExplodes) {
        const glm::vec3 at = t->Position();
        if (PoolManager* pools = Manager::GetPool())
            pools->Get(Pool::BomberExplosion).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
        if (const Manager* mgr = Manager::m.Get())
            if (ThirdPersonCamera* camera = mgr->thirdPersonCamera.Get()) camera->SetSplashShake(at, 100, 1);
        // The counterpart of the tracking begun in Init. The heavy kind has its own removal above,
        // because it returns before this point.
        creature_detail::SideWarning(e, false);
    }
}

template <class Kind> void CreatureTemplate<Kind>::Die() {
    // The parts go on moving for these 10 seconds, and still once more in the frame that enters
    // Disappear.
    if (Now() - dieTime > 10.f) OnDisappearEnter();
    if constexpr (!Kind::kIsHeavy) entity->UpdateParts();
}

template <class Kind> void CreatureTemplate<Kind>::OnDisappearEnter() {
    processBehavior = &CreatureTemplate::Disappear;
    disappearTime = Now();
}

template <class Kind> void CreatureTemplate<Kind>::Disappear() {
    if constexpr (Kind::kIsHeavy) {
        // It sinks into the ground for 25 s before it goes back to its pool.
        t->SetPosition(t->Position() - bug::kUp * 0.7f * engine::Clock::DeltaTime());
        // At 0.7 units per second the body sinks about 17.5 units in these 25 s. Kinds that burst
        // skip this and go back in their first frame here.
        if (!(Now() - disappearTime > 25.f)) return;
    }
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
}

// ---- The Bomber's flight ----

template <class Kind> void CreatureTemplate<Kind>::OnFleeEnter() {
    processBehavior = &CreatureTemplate::Flee;
    fleeTime = Now();
    // A whole number of seconds from 1 to 7.
    fleeDelay = static_cast<float>(engine::Random::Int(1, 8));
    SetMoveSpeed(180, 280);
    // Without a target it runs to where it ran last time.
    if (const Entity* target = entity->target.Get()) {
        const engine::Node* n = target->t ? target->t : &target->GetNode();
        // Aims from the target along the way it faces, turned by -45 to 44 degrees. At 1000 units
        // off, the point serves as a direction more than as a place to reach.
        fleeDest = n->Position() + Manager::GetVectorRotatedAlongY(
                                       n->Forward(), static_cast<float>(engine::Random::Int(-45, 45))) *
                                       1000.f;
    }
}

template <class Kind> void CreatureTemplate<Kind>::Flee() {
    Entity* e = entity.Get();
    PivotPose pose(e->Pivot());
    e->LookAndMoveTo(pose, fleeDest);
    PlayClip(walkClip);
    e->AlignOnGround(pose);
    e->RaycastGround(pose);
    pose.Write();
    // Only the time ends the run; neither the distance covered nor the target's range matters.
    if (Now() - fleeTime > fleeDelay) OnIdleEnter();
}

// ---- The Fly's hover height ----

template <class Kind> void CreatureTemplate<Kind>::ProcessFloatAbove() {
    // A new height from 5 to 199 units every 2 to 13 seconds. In between the old one holds, so
    // calling this every frame is cheap.
    if (!(Now() - floatStartTime > floatIntervalTime)) return;
    floatStartTime = Now();
    floatIntervalTime = static_cast<float>(engine::Random::Int(2, 14));
    floatHeight = bug::kUp * static_cast<float>(engine::Random::Int(5, 200));
}

template <class Kind> void CreatureTemplate<Kind>::OnRiseEnter() {
    processBehavior = &CreatureTemplate::Rise;
    startTime = Now();
    const glm::vec3 p = t->Position();
    // Only the height differs between the two points, so this is the vertical distance, whether
    // the goal lies above or below.
    journeyLength = glm::distance(p, glm::vec3(p.x, floatHeight.y, p.z));
}

template <class Kind> void CreatureTemplate<Kind>::Rise() {
    PlayClip(walkClip);
    // A climb that ended at the hover height has nothing left to rise.
    if (!(journeyLength > 0.f)) {
        OnIdleEnter();
        return;
    }
    const glm::vec3 p = t->Position();
    // Read anew each frame: if the hover height is redrawn during the rise, the goal moves while
    // journeyLength keeps its first value.
    const glm::vec3 goal(p.x, floatHeight.y, p.z);
    // The share grows with time and is applied to what is left, not to the whole way, so the rise
    // speeds up. For a journey of 100, one second in, a frame covers a tenth of the remaining
    // height. The test above keeps the divisor from being zero.
    const float fraction = std::min((Now() - startTime) * 10.f / journeyLength, 1.f);
    const glm::vec3 next = p + (goal - p) * fraction;
    t->SetPosition(next);
    const glm::vec3 left = goal - next;
    // Compares squared lengths: less than 1 means within one unit of the goal.
    if (glm::dot(left, left) < 1.f) OnIdleEnter();
}

// ---- The Tanker's approach ----

template <class Kind> void CreatureTemplate<Kind>::OnApproachEnter() {
    processBehavior = &CreatureTemplate::Approach;
    // Entered only from Crawl, so once another state takes over, the straight walk does not return
    // until the next spawn.
    PlayClip(walkClip);
}

template <class Kind> void CreatureTemplate<Kind>::Approach() {
    Entity* e = entity.Get();
    PivotPose pose(e->Pivot());
    e->LookAndMoveTo(pose, e->target.Get());
    PlayClip(walkClip);
    e->AlignOnGround(pose);
    e->RaycastGround(pose);
    pose.Write();
    if (!e->target) OnIdleEnter();
    // Not final within this call: if the creature has lost any health, the test below stores Idle
    // over the attack.
    if (e->isTargetInRange) OnAttackEnter();
    // Once hurt it behaves as the others do.
    if (e->curHp < static_cast<float>(e->maxHp)) OnIdleEnter();
}

} // namespace game
