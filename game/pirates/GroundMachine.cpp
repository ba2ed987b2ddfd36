/*
 * Runs one state machine for both kinds of ground pirate. OnCreate finds the parts and installs
 * the hit and death hooks; activation runs Init, which starts the re-targeting routine, enters the
 * idle state and draws the first missile delay. The current state is the member pointer
 * processBehavior: the enter methods set it, and OnUpdate calls it while the machine is grounded,
 * before turret tracking and acceleration. Steering leaves its result in the entity's
 * vehicleForward. Targeting and salvos run on timers of their own and meet the states only through
 * the shared entity and, on a monowheel, the action's canShoot.
 */
#include "game/pirates/GroundMachine.h"

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/Entity.h"
#include "game/core/units/PivotPose.h"
#include "game/core/util/DataRange.h"
#include "game/core/util/Drawn.h"
#include "game/pirates/MonoWheel_Actions.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/PirateFlight.h"
#include "game/pirates/UF_MonoWheel.h"
#include "game/pirates/UF_Vehicle.h"
#include "game/player/TIManager.h"

namespace game {

using engine::Random;

namespace {

// The keys must match the names in the data exactly, odd spellings included. The kind's own fields
// are read under if constexpr, so data for the other kind's fields is not asked for.
template <class Kind> void ReadGroundMachine(GroundMachine<Kind>& c, engine::FieldReader& f) {
    f("entity", c.entity)("pool", c.pool)("missilePoint", c.missilePoint)("missileCount", c.missileCount);
    DataRange::Read(f, "missleRandomDelay", c.missleRandomDelay);
    f("rotSpeed", c.rotSpeed)("strafeAngle", c.strafeAngle)("strafeDirDelay", c.strafeDirDelay);
    if constexpr (Kind::kIsMonoWheel)
        f("action", c.action);
    else
        f("head", c.head)("turretSpd", c.turretSpd)("wheel", c.wheel)("wheelSpeed", c.wheelSpeed);
}

} // namespace

IRONHULL_REGISTER_COMPONENT(UF_Vehicle, [](UF_Vehicle& c, FieldReader& f) { ReadGroundMachine(c, f); });
IRONHULL_REGISTER_COMPONENT(UF_MonoWheel, [](UF_MonoWheel& c, FieldReader& f) { ReadGroundMachine(c, f); });

template <class Kind> void GroundMachine<Kind>::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    if constexpr (Kind::kIsMonoWheel)
        if (!action) action = GetObject().GetComponentInChildren<MonoWheel_Actions>(true);
    Entity* e = entity.Get();
    if (!e) return;
    // The states use t without a null check, so it falls back to the machine's own node.
    t = e->t ? e->t : &GetNode();
    pirate::InstallHooks(*this, *e, true);
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

template <class Kind> void GroundMachine<Kind>::OnActivate() {
    Init();
}

template <class Kind> void GroundMachine<Kind>::Init() {
    Entity* e = entity.Get();
    // An activation that finds the unit already initialised must not start a second re-targeting
    // loop beside the first.
    if (!e || e->hasInitPool) return;
    // OnPoolInit may refuse, and the machine may be gone once it returns; in both cases nothing
    // below may touch it.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    e->RaycastGround();
    if constexpr (!Kind::kIsMonoWheel) e->AlignOnGround();
    StartRoutine(Heavylifting());
    OnIdleEnter();
    SetMissileDelay();
}

template <class Kind> void GroundMachine<Kind>::OnUpdate() {
    Entity* e = entity.Get();
    // The states, Track and Accel use the entity without a check of their own and rely on this
    // one.
    if (!e) return;
    if (e->isGrounded) {
        // Null until Init has entered the first state. A state may replace the pointer while it
        // runs; the new state then gets its first step on the next frame.
        if (processBehavior) (this->*processBehavior)();
        // Death returns the machine to its pool inside the step.
        if (IsDestroyed() || !GetObject().ActiveInHierarchy()) return;
        e->CheckDistance(false);
        if constexpr (!Kind::kIsMonoWheel) Track();
        Accel();
    }
    // The indicator and the salvo timer also run while the machine is off the ground.
    e->UpdateIndicate();
    ShootMissile();
}

// ---- Salvo and re-targeting ----

template <class Kind> void GroundMachine<Kind>::SetMissileDelay() {
    missileTime = pirate::Now();
    // With the default range of 4 to 12 this gives 4 to 11 whole seconds.
    missileDelay = static_cast<float>(Random::Int(missleRandomDelay[0], missleRandomDelay[1]));
}

template <class Kind> void GroundMachine<Kind>::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    // The timer restarts when a salvo begins, not when it ends. With a delay of 4 seconds, a salvo
    // of 20 missiles at 0.25 seconds apart takes 5, so the next one starts beside it and both
    // advance the same missilePointIndex.
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

template <class Kind> engine::Routine GroundMachine<Kind>::ShootMissileSequenced() {
    for (int i = 0; i < missileCount; ++i) {
        bool allowed = true;
        // Asked again for each missile, so a monowheel that starts rolling in mid-salvo holds back
        // the rest. A missile held back still uses up its turn and moves the launch point on.
        if constexpr (Kind::kIsMonoWheel) allowed = action && action->canShoot;
        pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, 0.f, allowed);
        co_await engine::Seconds(0.25f);
    }
}

// Loops for as long as the routine lives, waiting 2 to 4 whole seconds between passes. The entity
// is fetched anew after each wait because it may have died or gone meanwhile; a dead unit is
// skipped, but the loop goes on.
template <class Kind> engine::Routine GroundMachine<Kind>::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
            e->CheckDistance(true);
            // A monowheel draws a new range of 30 to 219 on each pass, so the distance at which it
            // stops chasing keeps changing.
            if constexpr (Kind::kIsMonoWheel) e->range = static_cast<float>(Random::Int(30, 220));
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(2, 5)));
    }
}

// ---- Turret, drive and wheels ----

template <class Kind> void GroundMachine<Kind>::Track() {
    engine::Node* turret = head.Get();
    const Entity* target = entity->target.Get();
    if (!turret || !target) return;
    const glm::vec3 a = Manager::Vector2D(turret->Forward());
    const glm::vec3 b = Manager::Vector2D(target->CenterPosition() - turret->Position());
    // Both directions are flattened first, so a height difference does not count toward the gap.
    const float gap = Manager::GetAngleDotCrossed(a, b);
    // The step grows with the gap, so the turret slows as it closes in: a gap of 40 at turretSpd 3
    // and a 0.02 second frame asks for 2.4, before the throttle.
    const float step = Manager::TurretThrottled(gap * engine::Clock::DeltaTime() * turretSpd, turretSpd);
    turret->RotateAround(turret->Position(), turret->Up(), step);
}

template <class Kind> void GroundMachine<Kind>::Accel() {
    entity->Accel();
}

template <class Kind> void GroundMachine<Kind>::RotateWheel(float speed) {
    // The wheels carry only their meshes.
    if (!IsDrawn()) return;
    // At 360 degrees per second a 0.02 second frame turns each wheel by 7.2 degrees; a negative
    // speed rolls them backwards.
    const float degrees = engine::Clock::DeltaTime() * speed;
    for (const engine::Ref<engine::Node>& w : wheel)
        if (engine::Node* n = w.Get()) n->RotateAround(n->Position(), n->Right(), degrees);
}

template <class Kind> void GroundMachine<Kind>::GroundSteps(float wheelSign) {
    Entity* e = entity.Get();
    if constexpr (Kind::kIsMonoWheel) {
        e->RaycastGround();
        if (MonoWheel_Actions* a = action.Get()) a->WheelMove();
    } else {
        RotateWheel(wheelSign * wheelSpeed);
        // Alignment and ground probe work on one shared pose, and Write must stay last so that it
        // carries the outcome of both.
        PivotPose pose(e->Pivot());
        e->AlignOnGround(pose);
        e->RaycastGround(pose);
        pose.Write();
    }
}

template <class Kind> void GroundMachine<Kind>::DriveToward(glm::vec3 point) {
    Entity* e = entity.Get();
    e->LookAtGradually(t, point, rotSpeed);
    // Read after the turn, so that the heading is this frame's and not the last one's.
    e->vehicleForward = t->Forward();
    GroundSteps(1.f);
}

template <class Kind> void GroundMachine<Kind>::StandFacingTarget() {
    // Idle also sets canShoot, so standing is what lets a monowheel fire.
    if (MonoWheel_Actions* a = action.Get()) a->Idle();
    Entity* e = entity.Get();
    if (const Entity* target = e->target.Get()) e->LookAtGradually(t, target->CenterPosition(), rotSpeed);
}

// ---- Strafe draws and tests ----

template <class Kind> void GroundMachine<Kind>::ResetStrafeDirDelay() {
    strafeDirDelay = Random::Float(4.5f, 14.5f);
}

template <class Kind> void GroundMachine<Kind>::ResetStrafeAngle() {
    // Gives 45 to 89 degrees.
    strafeAngle = Random::Int(45, 90);
}

template <class Kind> void GroundMachine<Kind>::ResetStrafeDir() {
    strafeDir = Random::Int(0, 3);
}

template <class Kind> void GroundMachine<Kind>::OnStrafeMoveAway() {
    // Gives 165 to 174 degrees off the line to the target, so the course leads almost straight
    // away from it. The angle holds until Strafe next redraws it.
    strafeAngle = Random::Int(165, 175);
    OnStrafeEnter();
}

template <class Kind> bool GroundMachine<Kind>::IsFacingTarget() const {
    const engine::Node* turret = head.Get();
    const Entity* target = entity->target.Get();
    if (!turret || !target) return false;
    return Manager::UnsignedAngle(Manager::Vector2D(turret->Forward()),
                                  Manager::Vector2D(pirate::RootOf(target) - turret->Position())) < 5.f;
}

template <class Kind> bool GroundMachine<Kind>::IsGoodToShootShell() const {
    const Entity* e = entity.Get();
    return e->target && e->isTargetInRange && IsFacingTarget() && !e->IsTargetTooCloseForShell() &&
           e->isClearToShoot;
}

// ---- States ----

template <class Kind> void GroundMachine<Kind>::OnIdleEnter() {
    processBehavior = &GroundMachine::Idle;
    // Turns toward the target once, on entry; Idle itself does not steer.
    if constexpr (Kind::kIsMonoWheel) StandFacingTarget();
}

template <class Kind> void GroundMachine<Kind>::Idle() {
    const Entity* e = entity.Get();
    if (!e->target) return;
    // Closeness is tested before range, since a target that is too close may also be in range.
    if (e->IsTargetTooClose())
        OnMoveBackEnter();
    else if (e->isTargetInRange)
        OnStrafeEnter();
    else
        OnChaseEnter();
}

template <class Kind> void GroundMachine<Kind>::OnChaseEnter() {
    processBehavior = &GroundMachine::Chase;
}

template <class Kind> void GroundMachine<Kind>::Chase() {
    Entity* e = entity.Get();
    if (!e->isTargetInRange) {
        if (const Entity* target = e->target.Get()) {
            DriveToward(pirate::RootOf(target));
        } else {
            // Without a target it rolls on along its present heading for this frame; the check
            // below then sends it to idle.
            e->vehicleForward = t->Forward();
            GroundSteps(1.f);
        }
    } else if (!e->isClearToShoot) {
        OnStrafeEnter();
        return;
    }
    // In range with a clear shot, neither branch above steers and the machine stays in this state.
    // When both checks here hold, the later one decides.
    if (!e->target) OnIdleEnter();
    if (e->IsTargetTooClose()) OnMoveBackEnter();
}

template <class Kind> void GroundMachine<Kind>::OnStrafeEnter() {
    // Backing off takes precedence, so a caller cannot count on being in Strafe afterwards.
    if (entity->IsTargetTooClose()) {
        OnMoveBackEnter();
        return;
    }
    processBehavior = &GroundMachine::Strafe;
    strafeDirTime = pirate::Now();
    // Only the direction is drawn here; angle and delay keep their values from the data or the
    // last redraw.
    strafeDir = Random::Int(0, 3);
}

template <class Kind> void GroundMachine<Kind>::Strafe() {
    Entity* e = entity.Get();
    const Entity* target = e->target.Get();
    if (!target) {
        OnIdleEnter();
        return;
    }
    if (strafeDir == 1 || strafeDir == 2) {
        const float angle = strafeDir == 1 ? static_cast<float>(strafeAngle) : -static_cast<float>(strafeAngle);
        const glm::vec3 own = t->Position();
        // Turns the line to the target about the vertical and keeps its length. With strafeAngle
        // 60, direction 1 steers 60 degrees to one side of the target and direction 2 the same to
        // the other.
        const glm::vec3 course = Manager::GetVectorRotatedAlongY(pirate::RootOf(target) - own, angle);
        // Inside the safe zone with a clear shot there is no reason to move, so no steering is
        // done.
        if (!e->IsInSafeZone() || !e->isClearToShoot) DriveToward(own + course);
    } else if constexpr (Kind::kIsMonoWheel) {
        StandFacingTarget();
    }
    if (strafeDirDelay < pirate::Now() - strafeDirTime) {
        strafeDirTime = pirate::Now();
        ResetStrafeDirDelay();
        ResetStrafeAngle();
        // The draw gives 0, 1 or 2 and may repeat the direction just used.
        ResetStrafeDir();
    }
    if (!e->isTargetInRange) OnChaseEnter();
    if (e->IsTargetTooClose()) OnMoveBackEnter();
}

template <class Kind> void GroundMachine<Kind>::OnMoveBackEnter() {
    processBehavior = &GroundMachine::MoveBack;
}

template <class Kind> void GroundMachine<Kind>::MoveBack() {
    Entity* e = entity.Get();
    if (const Entity* target = e->target.Get()) e->LookAtGradually(t, pirate::RootOf(target), rotSpeed);
    // The nose stays on the target while the travel direction is its reverse, hence the negative
    // wheel sign below.
    e->vehicleForward = -t->Forward();
    GroundSteps(-1.f);
    // Goes through idle, which picks the next state from the distance on the following frame.
    if (!e->target || e->IsInSafeZone()) OnIdleEnter();
}

// Empty, but needed: the hit hook from InstallHooks calls it on every kind of machine.
template <class Kind> void GroundMachine<Kind>::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {}

template <class Kind> void GroundMachine<Kind>::OnDieEnter() {
    processBehavior = &GroundMachine::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    // Throws 2 to 5 pieces of debris. The blast reads the unit's centre, so it comes before the
    // machine is handed back to its pool.
    pirate::Blast(*e, 2, 6);
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
}

template <class Kind> void GroundMachine<Kind>::Die() {}

// The method bodies live in this .cpp, so each kind must be instantiated here, after the last of
// them; a new kind without its line fails to link.
template class GroundMachine<VehicleValues>;
template class GroundMachine<MonoWheelValues>;

} // namespace game
