/*
 * Drives a legged ground unit in two stages. OnUpdate runs the current state, which picks a place
 * to walk to from the distance to the target, and fires salvos on a timer; OnLateUpdate then turns
 * the legs to the direction of travel and the torso to the target. Idle is the hub: it chooses
 * between Chase, Strafe and MoveBack, and those fall back to it when the target is lost. Jumps
 * break into the walking states on their own timer and return to Idle on landing. Init starts the
 * timers and the targeting routine.
 */
#include "game/pirates/UF_Walker.h"

#include <cmath>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/Entity.h"
#include "game/core/units/PivotPose.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/PirateFlight.h"
#include "game/player/TIManager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(UF_Walker, [](UF_Walker& c, FieldReader& f) {
    f("entity", c.entity)("ani", c.ani)("aniIdleName", c.aniIdleName)("aniWalkName", c.aniWalkName);
    f("missilePoint", c.missilePoint)("missileCount", c.missileCount)("torso", c.torso);
    f("turretSpd", c.turretSpd)("torsoRev", c.torsoRev)("pool", c.pool)("canJump", c.canJump);
});

using engine::Random;

namespace {
const glm::vec3 kUp(0.f, 1.f, 0.f);
} // namespace

void UF_Walker::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!ani) ani = GetObject().GetComponentInChildren<engine::ClipPlayer>(true);
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    // UpperBodyUpdate turns from this value, so it has to begin at the torso's real rotation or
    // the first turn would start from the wrong pose.
    if (engine::Node* body = torso.Get()) lastTorsoRot = body->Rotation();
    pirate::InstallHooks(*this, *e, true);
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

void UF_Walker::OnActivate() {
    Init();
}

void UF_Walker::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    e->RaycastGround();
    StartRoutine(Heavylifting());
    OnIdleEnter();
    // Both timers start now, so a fresh walker waits at least 7 seconds for its first salvo and 18
    // for its first jump.
    SetMissileDelay();
    ResetJumpDelay();
}

void UF_Walker::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) e->CheckDistance(false);
    if (processBehavior) (this->*processBehavior)();
    // The state step can destroy or deactivate the walker; it must not move on or start a salvo
    // after that.
    if (IsDestroyed() || !GetObject().ActiveInHierarchy()) return;
    e->SetMoveDirection();
    e->UpdateIndicate();
    ShootMissile();
}

void UF_Walker::OnLateUpdate() {
    if (!entity) return;
    // Legs go before torso: the torso's world rotation is written last, so the turn of the legs
    // cannot undo it in the same frame.
    LowerBodyUpdate();
    UpperBodyUpdate();
}

// ---- Timers ----

void UF_Walker::SetMissileDelay() {
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(7, 17));
}

void UF_Walker::ResetJumpDelay() {
    jumpTime = pirate::Now();
    jumpDelay = static_cast<float>(Random::Int(18, 60));
}

void UF_Walker::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    // Restarted before the salvo is started, so the next frame does not start another one while
    // this one runs.
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

engine::Routine UF_Walker::ShootMissileSequenced() {
    for (int i = 0; i < missileCount; ++i) {
        pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, 0.f, true);
        co_await engine::Seconds(0.25f);
    }
}

engine::Routine UF_Walker::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
            e->CheckDistance(true);
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(2, 5)));
    }
}

void UF_Walker::ResetStrafeDirDelay() {
    strafeDirDelay = Random::Float(4.5f, 14.5f);
}

void UF_Walker::ResetStrafeAngle() {
    strafeAngle = Random::Int(45, 90);
}

void UF_Walker::ResetStrafeDir() {
    strafeDir = Random::Int(0, 3);
}

void UF_Walker::OnStrafeMoveAway() {
    // An angle this close to 180 points almost straight away from the target. OnStrafeEnter leaves
    // strafeAngle alone, so the value lasts until Strafe next redraws it.
    strafeAngle = Random::Int(165, 175);
    OnStrafeEnter();
}

bool UF_Walker::IsFacingTarget() const {
    const engine::Node* body = torso.Get();
    const Entity* target = entity->target.Get();
    if (!body || !target) return false;
    // Less than 10 degrees between torso and target counts as facing.
    return Manager::UnsignedAngle(Manager::Vector2D(body->Forward()),
                                  Manager::Vector2D(pirate::RootOf(target) - body->Position())) < 10.f;
}

bool UF_Walker::IsGoodToShootGun() const {
    const Entity* e = entity.Get();
    return e->target && e->isTargetInRange && IsFacingTarget() && e->isClearToShoot;
}

void UF_Walker::JumpChance() {
    if (!canJump || !(jumpDelay < pirate::Now() - jumpTime)) return;
    // Counting restarts at take-off and once more on landing, so time in the air does not use up
    // the next delay.
    ResetJumpDelay();
    OnJumpEnter();
}

// ---- Helpers ----

void UF_Walker::PlayClip(const std::string& clip) {
    if (engine::ClipPlayer* a = ani.Get()) a->Play(clip);
}

void UF_Walker::WalkToward(glm::vec3 point) {
    Entity* e = entity.Get();
    // The move and the ground test share one pose, which is written back once at the end. The
    // ground test follows the move so that it works on the new place.
    PivotPose pose(e->Pivot());
    e->MoveTo(pose, point);
    e->RaycastGround(pose);
    pose.Write();
}

// ---- States ----

void UF_Walker::OnIdleEnter() {
    processBehavior = &UF_Walker::Idle;
    PlayClip(aniIdleName);
}

void UF_Walker::Idle() {
    const engine::ClipPlayer* a = ani.Get();
    // A finished idle clip is started again here. A walker without a clip player goes no further
    // than this test and stays idle.
    if (!a || !a->IsPlaying()) {
        OnIdleEnter();
        return;
    }
    const Entity* e = entity.Get();
    if (!e->target) return;
    // Tested before the range, since a target that is too close may also be in range and backing
    // off has to win.
    if (e->IsTargetTooClose())
        OnMoveBackEnter();
    else if (e->isTargetInRange)
        OnStrafeEnter();
    else
        OnChaseEnter();
}

void UF_Walker::OnChaseEnter() {
    processBehavior = &UF_Walker::Chase;
}

void UF_Walker::Chase() {
    Entity* e = entity.Get();
    // Each change of state in this method returns at once, so JumpChance is reached only by a
    // walker that is still chasing.
    if (e->isTargetInRange) {
        OnStrafeEnter();
        return;
    }
    PivotPose pose(e->Pivot());
    e->MoveTo(pose, e->target.Get());
    PlayClip(aniWalkName);
    e->RaycastGround(pose);
    pose.Write();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    if (e->IsTargetTooClose()) {
        OnMoveBackEnter();
        return;
    }
    JumpChance();
}

void UF_Walker::OnStrafeEnter() {
    // Catches callers that only know the target is in range, such as Chase.
    if (entity->IsTargetTooClose()) {
        OnMoveBackEnter();
        return;
    }
    processBehavior = &UF_Walker::Strafe;
    strafeDirTime = pirate::Now();
    // Only the direction and its start time are renewed; the delay and the angle carry over from
    // the last strafe.
    strafeDir = Random::Int(0, 3);
}

void UF_Walker::Strafe() {
    Entity* e = entity.Get();
    const Entity* target = e->target.Get();
    if (!target) {
        OnIdleEnter();
        return;
    }
    glm::vec3 course(0.f);
    // Directions 1 and 2 walk to either side; the remaining value, 0, stands still with a zero
    // course.
    if (strafeDir == 1 || strafeDir == 2) {
        PlayClip(aniWalkName);
        const float angle = strafeDir == 1 ? static_cast<float>(strafeAngle) : -static_cast<float>(strafeAngle);
        // The course is the line to the target turned by the angle and keeps its length. With the
        // target 30 units ahead, 90 degrees aims 30 units to the side, while 45 closes in at a
        // slant.
        course = Manager::GetVectorRotatedAlongY(pirate::RootOf(target) - t->Position(), angle);
    } else {
        PlayClip(aniIdleName);
    }
    WalkToward(t->Position() + course);
    // All three values are redrawn together, so each leg of the strafe has its own length, angle
    // and direction.
    if (strafeDirDelay < pirate::Now() - strafeDirTime) {
        strafeDirTime = pirate::Now();
        ResetStrafeDirDelay();
        ResetStrafeAngle();
        ResetStrafeDir();
    }
    // These tests do not exclude each other and the last one to act wins: too close overrides out
    // of range, and a jump that is due overrides both.
    if (!e->isTargetInRange) OnChaseEnter();
    if (e->IsTargetTooClose()) OnMoveBackEnter();
    JumpChance();
}

void UF_Walker::OnMoveBackEnter() {
    processBehavior = &UF_Walker::MoveBack;
    PlayClip(aniWalkName);
}

void UF_Walker::MoveBack() {
    Entity* e = entity.Get();
    PivotPose pose(e->Pivot());
    if (const Entity* target = e->target.Get()) {
        const glm::vec3 own = t->Position();
        // The aim is the target's position mirrored through the walker: at 10 with the target at
        // 4, it heads for 16.
        e->MoveTo(pose, own + (own - pirate::RootOf(target)));
    }
    e->RaycastGround(pose);
    pose.Write();
    // Idle chooses the next state on the following frame, so backing off needs no choice of its
    // own.
    if (!e->target || e->IsInSafeZone()) OnIdleEnter();
    JumpChance();
}

void UF_Walker::OnJumpEnter() {
    // Entering again in mid-air would redraw the upward speed and start a second leap.
    if (processBehavior == &UF_Walker::Jump) return;
    processBehavior = &UF_Walker::Jump;
    gravity = static_cast<float>(Random::Int(10, 70));
}

void UF_Walker::Jump() {
    PlayClip(aniIdleName);
    const float dt = engine::Clock::DeltaTime();
    // Here gravity holds the present upward speed, which falls by 5 each second. A start of 10
    // climbs for about 2 seconds to some 10 units and is back at its starting height after about
    // 4.
    gravity -= 5.f * dt;
    t->SetPosition(t->Position() + kUp * (gravity * dt));
    Entity* e = entity.Get();
    // The ground is looked up again each frame, since the landing height can differ from that at
    // take-off.
    e->rayInfo = Manager::RaycastGround(e->CenterPosition(), Manager::layerGround);
    if (t->Position().y < e->rayInfo.point.y) {
        ResetJumpDelay();
        OnIdleEnter();
    }
}

// A hit leaves no mark, as OnDieEnter destroys the walker at once whatever struck it.
void UF_Walker::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {}

void UF_Walker::OnDieEnter() {
    processBehavior = &UF_Walker::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
    pirate::Blast(*e, 2, 6);
}

// Empty because OnDieEnter has done all the work; as the current state it keeps the walking states
// from running again.
void UF_Walker::Die() {}

// ---- Legs and torso ----

void UF_Walker::LowerBodyUpdate() {
    Entity* e = entity.Get();
    // Without movement there is no direction to turn to, so the legs keep their rotation.
    if (!e->IsMoving()) return;
    const glm::vec3 moving = e->MoveDirection();
    const engine::Node* body = torso.Get();
    const glm::vec3 facing = Manager::Vector2D(body ? body->Forward() : t->Forward());
    const float gap = Manager::GetAngleDotCrossed(moving, facing);
    // The gap is signed, hence the absolute value. The limit lies just above 90, so a strafe at
    // right angles still counts as forward.
    e->isBackward = std::abs(gap) > 91.f;
    if (engine::ClipPlayer* a = ani.Get()) a->SetSpeed(aniWalkName, e->isBackward ? -1.f : 1.f);
    // Walking away from where the torso faces, the legs point against the movement and the clip
    // runs in reverse. With the torso north and the walk south, the gap is 180 and the legs stay
    // north.
    const glm::vec3 along = e->isBackward ? -moving : moving;
    const glm::quat wanted = pirate::LookAlong(along, t->Rotation());
    // The legs turn at twice the torso's rate: a turretSpd of 60 allows 120 degrees a second, or
    // 2.4 in a frame of 0.02 seconds.
    const float maxDegrees = engine::Clock::DeltaTime() * 2.f * static_cast<float>(turretSpd);
    t->SetRotation(engine::math::RotateTowards(t->Rotation(), wanted, maxDegrees));
}

void UF_Walker::UpperBodyUpdate() {
    engine::Node* body = torso.Get();
    if (!body) return;
    if (const Entity* target = entity->target.Get()) {
        const glm::quat look = pirate::LookAlong(pirate::RootOf(target) - t->Position(), lastTorsoRot);
        // Multiplied on the right, torsoRev acts in the torso's own axes and so gives the same
        // correction whichever way the target lies.
        const glm::quat wanted = look * engine::math::Euler(torsoRev);
        const float maxDegrees = static_cast<float>(turretSpd) * engine::Clock::DeltaTime();
        // Turns from the stored rotation, not the node's present one, which the legs or the clip
        // may have changed since the last frame.
        body->SetRotation(engine::math::RotateTowards(lastTorsoRot, wanted, maxDegrees));
    }
    // Stored without a target too, so the next turn begins from where the torso really is.
    lastTorsoRot = body->Rotation();
}

} // namespace game
