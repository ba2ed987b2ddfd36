/*
 * Runs an elite creature as a state machine: OnUpdate calls the one stored step, processBehavior,
 * and the Enter methods swap it; when several swaps happen in one frame, the last one wins.
 * OnCreate gathers the components, records the base speed and installs the hooks through which the
 * Entity reports crawling, hits and death. Init prepares a spawn, and OnCrawlEnter starts the path
 * from Crawl through Idle, Chase and Attack towards Groggy and Die. Kinds differ by `if constexpr`
 * on kKind, so each class keeps just its own branches. OnCreate has to come first, since the
 * states take t and the entity as set.
 */
#pragma once

// The elite template's operations. Included only by the source file of each kind, which makes the
// kind's class from it (see Karkinus.cpp); everyone else includes the kind's header.

#include <cmath>
#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/FieldReader.h"
#include "game/bugs/BugCommon.h"
#include "game/bugs/EliteTemplate.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/Entity.h"
#include "game/core/units/PivotPose.h"
#include "game/core/util/DataRange.h"
#include "game/core/waves/HostSpawn.h"
#include "game/player/Satelite.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"

namespace game {

namespace elite_detail {

using bug::kUp;
using bug::ReadClips;
// Has no height, so a vector made by turning it about the vertical axis and added to a position
// keeps that position's height.
inline const glm::vec3 kForward(0.f, 0.f, 1.f);

} // namespace elite_detail

template <class Kind> void EliteTemplate<Kind>::ReadFields(EliteTemplate& c, engine::FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("pool", c.pool)("body", c.body);
    DataRange::Read(f, "murmurInterval", c.murmurInterval);
    elite_detail::ReadClips(f, "sfMurmur", c.sfMurmur);
    elite_detail::ReadClips(f, "sfDie", c.sfDie);
    elite_detail::ReadClips(f, "sfAttack", c.sfAttack);
    f("customSize", c.customSize)("rotSpeed", c.rotSpeed)("targetNearKillRange", c.targetNearKillRange);
    // The range checks below judge only values that were read without an error.
    if (f.Failed()) return;
    // Negated on purpose: a NaN compares false with everything, so it is refused along with zero
    // and negative sizes.
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
    if (!(c.rotSpeed > 0.f)) f.Fail("rotSpeed must be above 0");
}

template <class Kind> float EliteTemplate<Kind>::Now() {
    return static_cast<float>(engine::Clock::Time());
}

// ---- Creation and activation ----

template <class Kind> void EliteTemplate<Kind>::OnCreate() {
    // References already filled by ReadFields are kept; only empty ones are looked up on the
    // creature's own node.
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetComponent<engine::ClipPlayer>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    if constexpr (kKind == EliteKind::Tuauk) hostSpawn = GetComponent<HostSpawn>();
    Entity* e = entity.Get();
    // Without an Entity, t stays null and no hook is installed; Init and OnUpdate then return at
    // their own entity checks.
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    initialWalkSpeed = 1.f;
    crawlPoint = Kind::kCrawlPoint;
    // SetMoveSpeed scales the Tyranopode's rotSpeed from this copy, so repeated pace changes do
    // not multiply up.
    if constexpr (kKind == EliteKind::Tyranopode) initialRotSpeed = rotSpeed;
    // OnHideMoveEnter overwrites the Scorpid's rotSpeed, and OnGetoutEnter restores it from this
    // copy.
    if constexpr (kKind == EliteKind::Scorpid) originalRotSpeed = rotSpeed;

    // The hooks hold the component by reference: a pooled creature outlives many spawns, but never
    // its own components.
    const engine::Ref<EliteTemplate> self(this);
    e->damagedEffect = [self](glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage) {
        if (EliteTemplate* c = self.Get()) c->DamagedEffect(point, normal, origin, isHeavyDamage);
    };
    e->onDieEnter = [self] {
        if (EliteTemplate* c = self.Get()) c->OnDieEnter();
    };
    e->onCrawlEnter = [self](glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint) {
        if (EliteTemplate* c = self.Get()) c->OnCrawlEnter(center, rayHit, spawnPoint);
    };
    // Its weak spots carry the on-screen markers; the body has none.
    GetOriginal();
}

template <class Kind> void EliteTemplate<Kind>::OnActivate() {
    Init();
}

// Reached from both OnActivate and OnCrawlEnter, whichever comes first; hasInitPool turns the
// other call away, so the routines are not started twice for one spawn.
template <class Kind> void EliteTemplate<Kind>::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    // A full registry destroys the creature inside its own registration: nothing of it may run on.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    SetAnimSpeedNormal();
    Reset();
    e->SetRender(true);
    if constexpr (kKind != EliteKind::Deinolithe) StartRoutine(Murmur());
    StartRoutine(Heavylifting());
    Manager* mgr = Manager::m.Get();
    e->SetTarget(mgr ? mgr->user.Get() : nullptr);
    if (mgr) mgr->SetNotableEnemyRadarCircle(e);
    // The Tyranopode sets stopMissile on spawning and on reaching the place it was shot from; a
    // hit on it or its death clears the flag.
    if constexpr (kKind == EliteKind::Tyranopode)
        if (Tank* tank = Manager::tank.Get()) tank->stopMissile = true;
    if constexpr (kKind == EliteKind::Tuauk)
        if (HostSpawn* host = hostSpawn.Get()) StartRoutine(host->Process(engine::Ref<Entity>(e)));
}

// Must run before any SetMoveSpeed, which overwrites e->speed: taken after a pace of 350, the base
// would be 3.5 times too high. With speed 10 and customSize 2 the base is 20, and a pace of 50
// then gives 10.
template <class Kind> void EliteTemplate<Kind>::GetOriginal() {
    const Entity* e = entity.Get();
    originalScale = t->LocalScale() * customSize;
    originalSpeed = e->speed * customSize;
    originalRange = e->range * customSize;
}

// Touches only the clips listed in kClipSpeeds. For the Deinolithe these are "death" and
// "walkNormal"; "dashing" keeps whatever OnCrawlEnter or SetMoveSpeed gave it.
template <class Kind> void EliteTemplate<Kind>::SetAnimSpeedNormal() {
    engine::ClipPlayer* a = ani.Get();
    if (!a) return;
    for (const auto& [clip, speed] : Kind::kClipSpeeds)
        a->SetSpeed(clip, speed);
}

// Rolls fresh timers and the dodge side for a spawn. The angle is a whole number from 45 to 89,
// and the side is an even chance, because Random::Int leaves out its upper bound.
template <class Kind> void EliteTemplate<Kind>::Reset() {
    hesitateDelay = kKind == EliteKind::Tuauk ? engine::Random::Float(1.5f, 8.5f)
                                               : engine::Random::Float(2.5f, 8.5f);
    hesitateDirDelay = engine::Random::Float(3.5f, 8.5f);
    hesitateAngle = engine::Random::Int(45, 90);
    hesitateDir = engine::Random::Int(0, 2) == 1;
    threatDelay = engine::Random::Float(6.5f, 21.5f);
}

// The pace is a percentage of the base values, not of the current ones. SetMoveSpeed(150, 250) may
// draw 200: share is 2, so speed becomes twice originalSpeed, the walk clips play at 2, and a
// Tyranopode also turns twice as fast.
template <class Kind> void EliteTemplate<Kind>::SetMoveSpeed(int min, int max) {
    const int p = engine::Random::Int(min, max);
    const float share = static_cast<float>(p) / 100.f;
    if (Entity* e = entity.Get()) e->speed = share * originalSpeed;
    if (engine::ClipPlayer* a = ani.Get())
        for (std::string_view clip : Kind::kWalkClips)
            a->SetSpeed(clip, initialWalkSpeed * share);
    if constexpr (kKind == EliteKind::Tyranopode) rotSpeed = share * initialRotSpeed;
}

// ---- Routines ----

template <class Kind> engine::Routine EliteTemplate<Kind>::Murmur() {
    // A random start of 0, 1 or 2 seconds keeps elites that spawn together from sounding in step.
    co_await engine::Seconds(static_cast<float>(engine::Random::Int(0, 3)));
    for (;;) {
        const Entity* e = entity.Get();
        // Half of the passes stay silent. The loop goes on after death, but isAlive keeps it
        // quiet.
        if (e && e->isAlive && engine::Random::Int(0, 2) == 1) PlayRandom(sfMurmur);
        // With the default interval of 6 and 12 the wait is 6 to 11 whole seconds.
        co_await engine::Seconds(
            static_cast<float>(engine::Random::Int(murmurInterval[0], murmurInterval[1])));
    }
}

// Every 3 or 4 seconds, remembers the current target as the last one and, for some kinds, draws a
// new pace.
template <class Kind> engine::Routine EliteTemplate<Kind>::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            if (e->target) e->lastTarget = e->target;
            if constexpr (kKind == EliteKind::Tyranopode) {
                // Once the creature has been hit, the charging pace set by OnChaseEnter must
                // stand, so no wandering pace is drawn over it.
                if (!hasHitOrigin) SetMoveSpeed(15, 50);
            } else if constexpr (kKind == EliteKind::Tuauk) {
                // A new pace during the climb would overwrite the slow walk clip speed set by
                // OnCrawlEnter. On the ground this also ends the faster pace of a chase or dodge
                // at the next pass.
                if (e->isGrounded) SetMoveSpeed(100, 200);
            } else if constexpr (kKind == EliteKind::Scorpid) {
                if (e->isGrounded) SetMoveSpeed(50, 50);
            }
        }
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(3, 5)));
    }
}

template <class Kind> engine::Routine EliteTemplate<Kind>::Thud(float seconds) {
    // The manager and camera are looked up after the wait, not before, so no pointer is held
    // across the suspension.
    co_await engine::Seconds(seconds);
    const Manager* mgr = Manager::m.Get();
    if (ThirdPersonCamera* camera = mgr ? mgr->thirdPersonCamera.Get() : nullptr)
        camera->SetSplashShake(TankPosition(), 60, 10);
}

// ---- Helpers ----

template <class Kind> void EliteTemplate<Kind>::PlayRandom(const engine::ListVector<engine::AudioClip*>& clips) {
    // An empty list has no valid index to draw. With three clips the draw below gives 0, 1 or 2.
    if (clips.empty()) return;
    if (Entity* e = entity.Get())
        e->Play(clips[static_cast<size_t>(engine::Random::Int(0, static_cast<int>(clips.size())))]);
}

template <class Kind> void EliteTemplate<Kind>::PlayClip(std::string_view clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

// Without a ClipPlayer the answer is false, the same as when the last clip has ended.
template <class Kind> bool EliteTemplate<Kind>::IsAnyClipPlaying() const {
    const engine::ClipPlayer* a = ani.Get();
    return a && a->IsPlaying();
}

// Follows the manager's user, whatever the creature is targeting. Without one it gives the
// creature's own position, so a difference to it comes out as zero.
template <class Kind> glm::vec3 EliteTemplate<Kind>::TankPosition() const {
    const Manager* mgr = Manager::m.Get();
    Entity* user = mgr ? mgr->user.Get() : nullptr;
    return user ? user->Pivot().Position() : t->Position();
}

// Follows the entity's current target instead of the manager's user. Needs a set entity; without a
// target it falls back to the creature's own position.
template <class Kind> glm::vec3 EliteTemplate<Kind>::TargetPosition() const {
    Entity* target = entity->target.Get();
    return target ? target->Pivot().Position() : t->Position();
}

// Called every frame while the creature lives. The arguments do not depend on how far away it
// stands.
template <class Kind> void EliteTemplate<Kind>::Rumble() const {
    const Manager* mgr = Manager::m.Get();
    if (ThirdPersonCamera* camera = mgr ? mgr->thirdPersonCamera.Get() : nullptr)
        camera->SetSplashShake(TankPosition(), 600, 10);
}

// OnUpdate calls this on every frame of contact, Attack at most once per OnAttackEnter. It does
// not look at range, so the caller decides whether the blow reaches.
template <class Kind> void EliteTemplate<Kind>::DamageTarget() {
    Entity* e = entity.Get();
    Entity* target = e ? e->target.Get() : nullptr;
    if (!target || !target->isAlive || !Manager::IsTargetEnemy(target, e)) return;
    // The point, normal and origin are left at zero. The target is read again afterwards, so the
    // effect does not rely on the pointer taken before the damage was dealt.
    target->Damaged(e, e->damage, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    // The scene's tank, as the manager made it; a creature never makes one of its own.
    if (Tank* tank = Manager::tank.Get())
        if (Entity* hit = e->target.Get()) tank->PlayMeleeHit(hit->Pivot().Position());
}

template <class Kind> bool EliteTemplate<Kind>::IsTargetInRange() const {
    const Entity* e = entity.Get();
    if (!e->isTargetInRange) return false;
    if constexpr (kKind == EliteKind::Karkinus || kKind == EliteKind::Kraken) {
        // Not while the tank stands behind it: it turns first.
        const Manager* mgr = Manager::m.Get();
        // With no manager there is no tank to compare with, so the range flag alone decides.
        if (!mgr) return true;
        // Searching along the reversed heading makes the rear count as the front. If the entity
        // found there is the tank, the answer is false, and Chase keeps turning instead of
        // attacking.
        const Entity* behind = mgr->GetNearTargetFront(e, -t->Forward(), 90);
        return !(behind && behind == mgr->user.Get());
    }
    return true;
}

template <class Kind> void EliteTemplate<Kind>::BodyPlacement() {
    const Entity* e = entity.Get();
    engine::Node* b = body.Get();
    // While the creature climbs or falls, the body is left where it is; only a grounded one is
    // placed.
    if (!e || !b || !e->isGrounded) return;
    if constexpr (kKind == EliteKind::Karkinus || kKind == EliteKind::Deinolithe) {
        // Sets a local offset of 7 / 20 = 0.35 against the up axis. It is assigned, not added, so
        // repeating it every frame does not sink the body further.
        b->SetLocalPosition(-elite_detail::kUp * 7.f / 20.f);
    } else if constexpr (kKind == EliteKind::Kraken) {
        // The Kraken's body is held at world height -7 whatever the root's height, while its x and
        // z stay as they are.
        const glm::vec3 p = b->Position();
        b->SetPosition(glm::vec3(p.x, -7.f, p.z));
    }
}

// Both directions are flattened first, so a difference in height does not keep the Deinolithe from
// locking on.
template <class Kind> float EliteTemplate<Kind>::AngleToTarget() const {
    return Manager::UnsignedAngle(Manager::Vector2D(t->Forward()), Manager::Vector2D(TankPosition() - t->Position()));
}

// Used by the branches the kinds share. The Tuauk goes straight to death and so never reaches
// Satelite::Set.
template <class Kind> void EliteTemplate<Kind>::OnStunned() {
    if constexpr (kKind == EliteKind::Tuauk)
        OnDieEnter();
    else
        OnGroggyEnter();
}

// ---- Frame steps ----

template <class Kind> void EliteTemplate<Kind>::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) {
        // Comes before the state step, which reads the entity's range flag and distance.
        e->CheckDistance(false);
        Rumble();
        // Depends on the creature being alive, not on its state, so contact also hurts during the
        // climb or fall and while it is stunned.
        if constexpr (Kind::kHasContactDamage)
            if (e->IsTargetNearColliders(e->target.Get(), targetNearKillRange)) DamageTarget();
        // Its leg joints show only to a tank standing close enough.
        if constexpr (kKind == EliteKind::Karkinus) e->SetWeakspotInvincible(!e->isTargetInRange);
    }
    // Null until the first OnCrawlEnter, so a creature that has not begun to crawl does nothing
    // here.
    if (processBehavior) (this->*processBehavior)();
    // If the step led to the creature's destruction, the entity must not be touched again.
    if (IsDestroyed()) return;
    // Nothing asks which way an elite moved: its steps are not recorded.
    e->UpdateIndicate();
}

template <class Kind> void EliteTemplate<Kind>::OnLateUpdate() {
    BodyPlacement();
}

// ---- Climbing out, or falling from the sky ----

template <class Kind>
void EliteTemplate<Kind>::OnCrawlEnter(glm::vec3, const engine::RayHit&, glm::vec3) {
    // The crawl can be reported before activation, so the set-up is made sure of here. It may
    // destroy the creature, hence the check that follows.
    Init();
    Entity* e = entity.Get();
    if (IsDestroyed() || !e) return;
    processBehavior = &EliteTemplate::Crawl;
    // Holds back BodyPlacement, the Tuauk's dodge and the Scorpid's hit count until Crawl reaches
    // the top.
    e->isGrounded = false;
    engine::ClipPlayer* a = ani.Get();
    if constexpr (kKind == EliteKind::Deinolithe) {
        if (a) a->SetSpeed("dashing", 0.25f);
        // Picks a point 2500 units from the tank in a random whole-degree direction, at the tank's
        // height.
        const glm::vec3 aim =
            TankPosition() + Manager::GetVectorRotatedAlongY(elite_detail::kForward * 2500.f,
                                                             static_cast<float>(engine::Random::Int(0, 360)));
        // Not normalised: it is the whole way to the aim point. Crawl moves by twice this per
        // second, so the fall takes about half a second from any height; from 1000 up it drops at
        // 2000 units per second.
        ballisticVel = aim - t->Position();
        // A dive straight down has no heading of its own: the look keeps its rotation then.
        if (glm::length(ballisticVel) > Manager::kVectorEpsilon)
            t->SetRotation(engine::math::LookRotation(glm::normalize(ballisticVel), elite_detail::kUp));
        // Leaves before the turn to the target and the tilt to the ground, which would replace the
        // dive's heading.
        return;
    }
    if constexpr (kKind == EliteKind::Scorpid) {
        if (a) {
            // Started once here, because Crawl plays no clip for the Scorpid; the other kinds
            // restate their walk clip every frame.
            a->SetSpeed("getOffTheGround", 0.02f);
            a->Play("getOffTheGround");
        }
    } else {
        if (a) a->SetSpeed(Kind::kWalkClips[0], 0.25f);
    }
    e->LookAt(e->target.Get());
    const engine::RayHit ground = Manager::RaycastGround(t->Position());
    if (ground) {
        const glm::vec3 down = -t->Up();
        // Turns the creature's own down direction onto the ground's inward normal, on top of the
        // heading it already has. On level ground an upright creature is left unchanged.
        t->SetRotation(engine::math::FromToRotation(down, -ground.normal) * t->Rotation());
    }
}

template <class Kind> void EliteTemplate<Kind>::Crawl() {
    Entity* e = entity.Get();
    const float dt = engine::Clock::DeltaTime();
    if constexpr (kKind == EliteKind::Deinolithe) {
        PlayClip("dashing");
        t->SetPosition(t->Position() + ballisticVel * 2.f * dt);
        const glm::vec3 p = t->Position();
        // Still above height zero, so the fall goes on.
        if (!(p.y < 0.f)) return;
        // Drops the dive's pitch, so that Chase starts from a level pose and turns towards the
        // tank from there.
        t->SetLocalRotation(engine::math::Identity());
        const Manager* mgr = Manager::m.Get();
        if (ThirdPersonCamera* camera = mgr ? mgr->thirdPersonCamera.Get() : nullptr)
            camera->SetSplashShake(TankPosition(), 50, 1);
        // A step can overshoot: at 2000 units per second and 60 frames per second it is about 33
        // units, so the height is set back to zero.
        t->SetPosition(glm::vec3(p.x, 0.f, p.z));
        OnChaseEnter();
        e->isGrounded = true;
        return;
    } else {
        if constexpr (kKind != EliteKind::Scorpid) PlayClip(Kind::kWalkClips[0]);
        const glm::vec3 p = t->Position();
        const float top = static_cast<float>(crawlPoint);
        // Tested before moving, so the frame after the crossing snaps to the exact height. A
        // creature starting 20 units below needs about 20 / 5.85 = 3.4 seconds.
        if (p.y > top) {
            t->SetPosition(glm::vec3(p.x, top, p.z));
            if constexpr (kKind == EliteKind::Scorpid) {
                canTakeFakeDamage = true;
                fakeHp = 125.f;
                OnIdleEnter();
                // Played after OnIdleEnter so that it replaces the idle clip that call has just
                // started.
                PlayClip("crawlForward");
            } else if constexpr (kKind == EliteKind::Tyranopode) {
                OnIdleEnter();
            } else {
                OnChaseEnter();
            }
            // Has to precede BodyPlacement, which does nothing while the creature is not grounded.
            e->isGrounded = true;
            if constexpr (kKind == EliteKind::Karkinus) BodyPlacement();
        } else {
            t->SetPosition(glm::vec3(p.x, p.y + kRiseSpeed * dt, p.z));
        }
        e->LookAtGradually(t, TargetPosition(), rotSpeed);
    }
}

// ---- Idle and wandering ----

template <class Kind> void EliteTemplate<Kind>::OnIdleEnter() {
    processBehavior = &EliteTemplate::Idle;
    // The Tyranopode wanders while idle, and its Idle step plays the crawling clip itself.
    if constexpr (kKind != EliteKind::Tyranopode) PlayClip(Kind::kIdleClip);
}

template <class Kind> void EliteTemplate<Kind>::Idle() {
    Entity* e = entity.Get();
    if constexpr (kKind == EliteKind::Tyranopode) {
        // The turn, the step and the ground fit work on this pose and reach the node only at
        // Write, so the new idle point below is measured from the updated position.
        PivotPose pose(*t);
        e->LookAtGradually(pose, randomIdlePoint, rotSpeed);
        e->MoveForward(pose);
        PlayClip("crawlForward");
        e->RaycastGround(pose);
        pose.Write();
        // A new point is drawn after 4 to 19 seconds whether or not the old one was reached. Time
        // and delay start at zero, so the first is drawn almost at once.
        if (Now() - idlePointTime > idlePointDelay) {
            idlePointTime = Now();
            idlePointDelay = static_cast<float>(engine::Random::Int(4, 20));
            randomIdlePoint = t->Position() + Manager::GetRandomPos(static_cast<float>(engine::Random::Int(50, 500)));
        }
        if (const Entity* target = e->target.Get()) {
            // A living target is not enough for the Tyranopode: it goes on wandering until a hit
            // has given it a place to charge at.
            if (target->isAlive && hasHitOrigin)
                OnChaseEnter();
            else
                OnIdleEnter();
        }
        // Stays last so that losing the final weak spot overrides a chase chosen just above.
        if (!e->HasWeakSpotAlive()) OnGroggyEnter();
        return;
    } else {
        // When the idle clip has ended it is started again, and the choice of the next state waits
        // a frame.
        if (!IsAnyClipPlaying()) {
            OnIdleEnter();
            return;
        }
        if (const Entity* target = e->target.Get()) {
            if (target->isAlive)
                OnChaseEnter();
            else
                OnIdleEnter();
        }
        if (!e->HasWeakSpotAlive()) OnStunned();
    }
}

// ---- Chase ----

template <class Kind> void EliteTemplate<Kind>::OnChaseEnter() {
    processBehavior = &EliteTemplate::Chase;
    if constexpr (kKind == EliteKind::Karkinus || kKind == EliteKind::Kraken) SetMoveSpeed(20, 20);
    if constexpr (kKind == EliteKind::Tyranopode) SetMoveSpeed(150, 250);
    if constexpr (kKind == EliteKind::Tuauk) SetMoveSpeed(200, 450);
    if constexpr (kKind == EliteKind::Deinolithe) {
        SetMoveSpeed(350, 350);
        hasLockedOn = false;
    }
}

template <class Kind> void EliteTemplate<Kind>::Chase() {
    Entity* e = entity.Get();
    if constexpr (kKind == EliteKind::Deinolithe) {
        // Turns only until the heading is within 2 degrees of the tank; after that it runs
        // straight on, even past it.
        if (!hasLockedOn) e->LookAtGradually(t, TargetPosition(), rotSpeed);
        e->MoveForward();
        if (Now() - dashTime > dashDelay) {
            dashTime = Now();
            dashDelay = static_cast<float>(engine::Random::Int(8, 17));
            // Flips every 8 to 16 seconds and changes only the clip, not the speed. This chase
            // never enters Attack: the harm comes from contact in OnUpdate.
            isDashing = !isDashing;
        }
        if (!hasLockedOn && AngleToTarget() < 2.f) hasLockedOn = true;
        PlayClip(isDashing ? "dashing" : "walkNormal");
        e->RaycastGround();
        // The limit 6250000 is 2500 times 2500, the same 2500 as the landing distance. Beyond it
        // OnChaseEnter clears the lock, and the creature turns round for another run.
        if (!e->HasWeakSpotAlive())
            OnGroggyEnter();
        else if (e->distanceToTarget > 6250000.f)
            OnChaseEnter();
        return;
    } else if constexpr (kKind == EliteKind::Tyranopode) {
        PivotPose pose(*t);
        // Heads for the spot the shot came from, not for the tank. A further hit moves that spot
        // in the middle of a charge.
        e->LookAtGradually(pose, hitOrigin, rotSpeed);
        e->MoveForward(pose);
        PlayClip("crawlForward");
        e->RaycastGround(pose);
        pose.Write();
        if (!e->target) OnIdleEnter();
        const glm::vec3 d = e->CenterPosition() - hitOrigin;
        // Compares squares, so no root is needed: with a range of 30 it arrives once the squared
        // distance is below 900.
        if (glm::dot(d, d) < e->range * e->range) {
            // Spent on arrival, so after the attacks it wanders again until the next hit.
            hasHitOrigin = false;
            if (Tank* tank = Manager::tank.Get()) tank->stopMissile = true;
            OnAttackEnter();
        }
        if (!e->HasWeakSpotAlive()) OnGroggyEnter();
        return;
    } else {
        PivotPose pose(*t);
        e->LookAtGradually(pose, TargetPosition(), rotSpeed);
        e->MoveForward(pose);
        PlayClip(Kind::kWalkClips[0]);
        e->RaycastGround(pose);
        pose.Write();
        // The three tests do not return, so their order is their priority: stunned beats
        // attacking, and attacking beats idling.
        if (!e->target) OnIdleEnter();
        if (IsTargetInRange()) OnAttackEnter();
        if (!e->HasWeakSpotAlive()) OnStunned();
    }
}

// ---- Attack ----

template <class Kind> void EliteTemplate<Kind>::PlayRandomAttack() {
    PlayClip(Kind::kAttackClips[static_cast<size_t>(engine::Random::Int(0, static_cast<int>(Kind::kAttackClips.size())))]);
}

template <class Kind> void EliteTemplate<Kind>::OnAttackEnter() {
    Entity* e = entity.Get();
    // The Tyranopode attacks the place it was shot from, so it does not ask whether a target is
    // alive.
    if constexpr (kKind != EliteKind::Tyranopode) {
        if (!e->IsTargetAlive()) {
            OnIdleEnter();
            return;
        }
    }
    processBehavior = &EliteTemplate::Attack;
    e->hasAttacked = false;
    e->startTime_a = Now();
    // Attack waits until no clip is playing, so the walk clip must not still be running when the
    // attack begins.
    if (engine::ClipPlayer* a = ani.Get()) a->Stop();
    SetAnimSpeedNormal();
    if constexpr (kKind == EliteKind::Tyranopode) {
        PlayRandom(sfAttack);
        curAttackCount = 0;
        // Draws 1 to 4 repeats on top of the attack played here. With 3, Attack starts three more
        // clips, four in all, before going idle.
        maxAttackCount = engine::Random::Int(1, 5);
        PlayRandomAttack();
    } else if constexpr (kKind == EliteKind::Tuauk) {
        PlayClip(engine::Random::Int(0, 2) == 1 ? "clawAttackRight" : "clawAttackLeft");
        PlayRandom(sfAttack);
    } else {
        PlayRandomAttack();
        PlayRandom(sfAttack);
    }
}

template <class Kind> void EliteTemplate<Kind>::Attack() {
    Entity* e = entity.Get();
    e->RaycastGround();
    // Fires once per OnAttackEnter, which resets the flag and the start time. Kinds without a bite
    // only set the flag.
    if (!e->hasAttacked && Now() - e->startTime_a > Kind::kStrikeDelay) {
        e->hasAttacked = true;
        if constexpr (Kind::kBites) DamageTarget();
    }
    const bool isPlaying = IsAnyClipPlaying();
    if constexpr (kKind == EliteKind::Tyranopode) {
        if (isPlaying) return;
        if (curAttackCount < maxAttackCount) {
            ++curAttackCount;
            PlayRandomAttack();
            return;
        }
        OnIdleEnter();
        if (!e->HasWeakSpotAlive()) OnGroggyEnter();
    } else {
        // The current clip is allowed to finish before the creature is stunned or dies.
        if (!e->HasWeakSpotAlive() && !isPlaying) {
            OnStunned();
            return;
        }
        // Once the clip ends, a target in range means a new attack and one out of range a chase;
        // while it plays, only losing the target breaks it off.
        const bool inRange = IsTargetInRange();
        if (inRange && !isPlaying) {
            OnAttackEnter();
            return;
        }
        if (!inRange && !isPlaying) {
            OnChaseEnter();
            return;
        }
        if (!e->target) OnIdleEnter();
    }
}

// ---- The Tuauk's dodge ----

template <class Kind> void EliteTemplate<Kind>::OnHesitateEnter() {
    processBehavior = &EliteTemplate::Hesitate;
    hesitateDirTime = hesitateTime = Now();
    hesitateDir = engine::Random::Int(0, 2) == 1;
    hesitateDelay = engine::Random::Float(1.5f, 8.5f);
    SetMoveSpeed(200, 450);
}

template <class Kind> void EliteTemplate<Kind>::Hesitate() {
    Entity* e = entity.Get();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    const glm::vec3 own = t->Position();
    // Taken before SwingSidestep is called, so the step and the clip of this frame agree on the
    // side.
    const float turn = hesitateDir ? static_cast<float>(hesitateAngle) : -static_cast<float>(hesitateAngle);
    // An angle above 90 degrees points away from the target: at 120 the creature backs off while
    // moving sideways.
    const glm::vec3 v = Manager::GetVectorRotatedAlongY(TargetPosition() - own, turn);
    bug::SwingSidestep(hesitateDirTime, hesitateDirDelay, hesitateAngle, hesitateDir);
    if (Now() - hesitateTime > hesitateDelay) {
        hesitateTime = Now();
        hesitateDelay = engine::Random::Float(1.5f, 8.5f);
        // If the target is dead, the timer has already been restarted and the dodge simply goes
        // on.
        if (e->IsTargetAlive()) {
            OnChaseEnter();
            return;
        }
    }
    if (IsTargetInRange()) {
        OnAttackEnter();
        return;
    }
    canGetHesitateAngle = true;
    PivotPose pose(*t);
    // Keeps facing the target while MoveTo carries it to the side.
    e->LookAtGradually(pose, TargetPosition(), rotSpeed);
    e->MoveTo(pose, own + v);
    e->RaycastGround(pose);
    pose.Write();
    PlayClip(turn > 0.f ? "crawlRight" : "crawlLeft");
    if (!e->HasWeakSpotAlive()) OnDieEnter();
}

// ---- The Scorpid's burrowing ----

template <class Kind> void EliteTemplate<Kind>::OnHideMoveEnter() {
    // A further hit while burrowing must not restart the clip, the timer and the choice of point.
    if (processBehavior == &EliteTemplate::HideMove) return;
    processBehavior = &EliteTemplate::HideMove;
    if (Entity* e = entity.Get()) e->PlayAnim(ani.Get(), "getUnderground", 0.5f);
    rotSpeed = 90.f;
    canTakeFakeDamage = false;
    // Refilled at once, so the count is no longer below zero when the creature comes up.
    fakeHp = 125.f;
    // A point 400 units from where the target stands now; it does not follow the target
    // afterwards.
    randomTargetPoint = TargetPosition() + Manager::GetVectorRotatedAlongY(
                                               elite_detail::kForward * 400.f,
                                               static_cast<float>(engine::Random::Int(0, 360)));
    hideMoveTime = Now();
}

template <class Kind> void EliteTemplate<Kind>::HideMove() {
    Entity* e = entity.Get();
    // Moves and drops its colliders only after the burrowing clip has ended; hasHidden makes the
    // collider call happen once.
    if (!IsAnyClipPlaying()) {
        if (!hasHidden) {
            e->SetCollider(false);
            hasHidden = true;
        }
        e->LookAtGradually(t, randomTargetPoint, rotSpeed);
        e->MoveForward();
    }
    // Measured on the flat, and given up after a while: the point keeps the tank's height of the
    // moment, and a creature circling it must still come up somewhere.
    const glm::vec3 d = Manager::Vector2D(randomTargetPoint - t->Position());
    // The reach of 400 is 20 squared: an offset of 10 and 15 gives 325 and brings it up, while 12
    // and 16 gives exactly 400 and does not. The time limit includes the burrowing clip.
    if (glm::dot(d, d) < kGetoutReachSq || Now() - hideMoveTime > kHideMoveLimit) OnGetoutEnter();
}

template <class Kind> void EliteTemplate<Kind>::OnGetoutEnter() {
    processBehavior = &EliteTemplate::Getout;
    Entity* e = entity.Get();
    e->PlayAnim(ani.Get(), "getOffTheGround", 0.5f);
    rotSpeed = originalRotSpeed;
    canTakeFakeDamage = true;
    hasHidden = false;
    // The body's colliders come back; those of destroyed weak spots stay off.
    e->SetCollider(true);
}

// Neither this step nor HideMove looks at the weak spots; if the last one is gone, Idle notices it
// afterwards.
template <class Kind> void EliteTemplate<Kind>::Getout() {
    if (!IsAnyClipPlaying()) OnIdleEnter();
}

// ---- Hits ----

template <class Kind>
void EliteTemplate<Kind>::DamagedEffect(glm::vec3, glm::vec3, glm::vec3 origin, bool) {
    Entity* e = entity.Get();
    if (!e) return;
    if constexpr (kKind == EliteKind::Tyranopode) {
        // Only notes the hit. The state changes later, when Idle sees the flag and a living
        // target.
        hasHitOrigin = true;
        // Splash hits carry no origin of their own: they count as coming from the tank, where it
        // stands now, not from the middle of the world.
        hitOrigin = origin == glm::vec3(0.f) ? TankPosition() : origin;
        if (Tank* tank = Manager::tank.Get()) tank->stopMissile = false;
    } else if constexpr (kKind == EliteKind::Tuauk) {
        // Without the test for life, a late hit would pull a dead Tuauk out of Die and back into
        // dodging.
        if (!e->isGrounded || !e->isAlive) return;
        canGetHesitateAngle = false;
        hesitateAngle = engine::Random::Int(95, 165);
        OnHesitateEnter();
    } else if constexpr (kKind == EliteKind::Scorpid) {
        if (!e->isGrounded) return;
        if (canTakeFakeDamage) {
            const Tank* tank = Manager::tank.Get();
            const Entity* tankUnit = tank ? tank->entity.Get() : nullptr;
            // Subtracts the tank's damage value, not the damage this hit dealt. At 25 a hit, five
            // hits bring 125 to exactly zero and the sixth takes it below, which starts the
            // burrowing.
            fakeHp -= tankUnit ? tankUnit->damage : 0.f;
        }
        // A stunned or dead Scorpid must stay as it is, so neither may burrow away.
        if (e->isAlive && processBehavior != &EliteTemplate::Groggy && fakeHp < 0.f) OnHideMoveEnter();
    }
}

// ---- Stunned, and death ----

template <class Kind> void EliteTemplate<Kind>::OnGroggyEnter() {
    processBehavior = &EliteTemplate::Groggy;
    // The strike is called once; on a later entry only the step is set.
    if (!hasSetSatelite) {
        Satelite::Set(entity.Get());
        if constexpr (kKind == EliteKind::Scorpid) PlayClip("getUnderground");
    }
    hasSetSatelite = true;
}

// Has no way out of its own: the creature stays here until the entity's death hook calls
// OnDieEnter.
template <class Kind> void EliteTemplate<Kind>::Groggy() {
    if constexpr (kKind != EliteKind::Scorpid) PlayClip(Kind::kIdleClip);
}

// Reached through the entity's hook, or directly by a Tuauk that has lost its last weak spot.
template <class Kind> void EliteTemplate<Kind>::OnDieEnter() {
    processBehavior = &EliteTemplate::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    if constexpr (kKind != EliteKind::Scorpid) PlayClip("death");
    // Silences the source before the death sound is played; the other way round it could cut that
    // sound off.
    if (engine::AudioSource* source = e->aud.Get()) source->Stop();
    PlayRandom(sfDie);
    dieTime = Now();
    // A delay of zero starts no routine, as for the Deinolithe.
    if constexpr (Kind::kThudSeconds > 0.f) StartRoutine(Thud(Kind::kThudSeconds));
    if constexpr (kKind == EliteKind::Tyranopode)
        if (Tank* tank = Manager::tank.Get()) tank->stopMissile = false;
}

// Empty so that the dead body stays where it fell, with no state step moving it.
template <class Kind> void EliteTemplate<Kind>::Die() {}

} // namespace game
