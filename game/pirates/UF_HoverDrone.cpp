/*
 * Flies a drone towards attackOffset, a world point that several parts of the code share. Chase
 * turns the hull to that point and the body to the target, and Accel then runs each frame whatever
 * the state. Three routines started by Init work beside the frame step: one renews the target, one
 * picks a new attack point from time to time, and one looks ahead for obstacles. While forceSoar
 * is set, the obstacle check owns attackOffset and SetAttackOffset leaves it alone.
 */
#include "game/pirates/UF_HoverDrone.h"

#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/Entity.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/PirateFlight.h"
#include "game/player/TIManager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(UF_HoverDrone, [](UF_HoverDrone& c, FieldReader& f) {
    f("entity", c.entity)("missilePoint", c.missilePoint)("rotSpeed", c.rotSpeed)("pool", c.pool);
    f("body", c.body)("yOffset", c.yOffset);
});

using engine::Random;

namespace {
const glm::vec3 kUp(0.f, 1.f, 0.f);
const glm::vec3 kForward(0.f, 0.f, 1.f);
} // namespace

void UF_HoverDrone::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    // The frame step never enters the dying state itself, unlike the bomber's; OnDieEnter has to
    // be reached through a call from outside it.
    pirate::InstallHooks(*this, *e, true);
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

void UF_HoverDrone::OnActivate() {
    Init();
}

void UF_HoverDrone::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    // Nothing is started if the pool set-up fails or the component is destroyed by then, so no
    // routine runs for such a drone.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    glm::vec3 p = t->Position();
    p.y = static_cast<float>(Random::Int(5, 25));
    t->SetPosition(p);
    e->vehicleForward = t->Forward();
    // The unit's speed serves twice: Accel gets it in flight and DiveStep gets it in the dive.
    fallSpd = e->speed;
    StartRoutine(Heavylifting());
    StartRoutine(SetRandomAttackOffset());
    StartRoutine(CheckObstacle());
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(4, 12));
    OnIdleEnter();
}

void UF_HoverDrone::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) e->CheckDistance(false);
    if (processBehavior) (this->*processBehavior)();
    if (IsDestroyed()) return;
    ShootMissile();
    pirate::Accel(*e, fallSpd);
    e->UpdateIndicate();
}

engine::Routine UF_HoverDrone::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
            e->CheckDistance(true);
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(2, 5)));
    }
}

engine::Routine UF_HoverDrone::SetRandomAttackOffset() {
    for (;;) {
        SetAttackOffset();
        co_await engine::Seconds(static_cast<float>(Random::Int(8, 22)));
    }
}

void UF_HoverDrone::SetAttackOffset() {
    const Entity* e = entity.Get();
    // Without a target there is nothing to fly around, and during a climb the point above the
    // drone must stand until the height is reached.
    if (!e || !e->target || forceSoar) return;
    const float bearing = static_cast<float>(Random::Int(0, 360));
    const float reach = static_cast<float>(Random::Int(10, 40));
    // A bearing of 90 with a reach of 20 gives a point 20 units to one side of the target, before
    // it is put on the ground or obstacle found there.
    const glm::vec3 p = pirate::RootOf(e->target.Get()) + Manager::GetVectorRotatedAlongY(kForward, bearing) * reach;
    attackOffset = Manager::RaycastGround(p, Manager::layerGround | Manager::layerObstacle).point;
    // The point is lifted off the surface in proportion to yOffset: a value of 3 draws from 3 up
    // to 9.
    attackOffset += kUp * static_cast<float>(Random::Int(yOffset, 3 * yOffset));
}

engine::Routine UF_HoverDrone::CheckObstacle() {
    for (;;) {
        co_await engine::Seconds(0.5f);
        CheckObstacleOnce();
    }
}

void UF_HoverDrone::CheckObstacleOnce() {
    // The ray runs 30 units along the hull's forward direction, tilted 25 degrees about its right
    // axis.
    const glm::vec3 direction = Manager::GetVectorRotatedAround(t->Forward(), 25.f, t->Right());
    obstacleHit = Manager::Raycast(t->Position() + kUp, direction, 30.f, Manager::layerGround | Manager::layerObstacle);
    if (obstacleHit) {
        // The climb height is the hit's height, cut to a whole number, plus a random margin: a hit
        // at 12.7 with a draw of 15 gives 27.
        obstacleHeight = Random::Int(10, 30) + static_cast<int>(std::trunc(obstacleHit.point.y));
        glm::vec3 above = t->Position();
        above.y = static_cast<float>(obstacleHeight);
        // Straight above the drone, so that Chase turns the hull upwards rather than into the
        // obstacle.
        attackOffset = above;
        forceSoar = true;
    }
    // Tested on each pass, hit or not, so a climb also ends when the way ahead is clear. A drone
    // already higher than the new height drops the climb in the same pass.
    if (forceSoar && t->Position().y > static_cast<float>(obstacleHeight)) {
        // Must be cleared first, because SetAttackOffset returns at once while it is set.
        forceSoar = false;
        SetAttackOffset();
    }
}

void UF_HoverDrone::SetMissileDelay() {
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(4, 12));
}

void UF_HoverDrone::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

engine::Routine UF_HoverDrone::ShootMissileSequenced() {
    pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, 0.f, true);
    co_await engine::Seconds(0.25f);
}

bool UF_HoverDrone::IsFacingTarget() const {
    const engine::Node* b = body.Get();
    const Entity* target = entity->target.Get();
    if (!b || !target) return false;
    // The angle is taken between the full directions, so a difference in height counts towards the
    // 10 degrees too.
    return Manager::UnsignedAngle(b->Forward(), pirate::RootOf(target) - b->Position()) < 10.f;
}

bool UF_HoverDrone::IsGoodToShoot() const {
    const Entity* e = entity.Get();
    return e->target && e->isTargetInRange && IsFacingTarget() && e->isClearToShoot && e->isAlive;
}

void UF_HoverDrone::OnIdleEnter() {
    processBehavior = &UF_HoverDrone::Idle;
}

void UF_HoverDrone::Idle() {
    if (entity->target) OnChaseEnter();
}

void UF_HoverDrone::OnChaseEnter() {
    processBehavior = &UF_HoverDrone::Chase;
}

void UF_HoverDrone::Chase() {
    Entity* e = entity.Get();
    const float rate = static_cast<float>(rotSpeed);
    if (e->target) {
        e->RotateTowardsComplete(t, attackOffset, rate);
        e->RotateTowardsComplete(body.Get(), pirate::RootOf(e->target.Get()), rate);
        // Taken after the turn, so it holds this frame's heading.
        e->vehicleForward = t->Forward();
    } else {
        OnIdleEnter();
    }
    const glm::vec3 gap = attackOffset - t->Position();
    // The squared distance is compared, so 100 means 10 units: a gap of (6, 0, 7) gives 85 and
    // counts as arrived. During a climb the call changes nothing.
    if (glm::dot(gap, gap) < 100.f) SetAttackOffset();
}

void UF_HoverDrone::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    isHeavyDamaged = true;
}

void UF_HoverDrone::OnDieEnter() {
    processBehavior = &UF_HoverDrone::Die;
    entity->isAlive = false;
    crashPoint = pirate::CrashPoint(t->Position());
}

void UF_HoverDrone::Die() {
    // DiveStep is evaluated before the flag, so a marked drone still makes one step of the dive
    // before it is destroyed.
    if (pirate::DiveStep(*entity, crashPoint, static_cast<float>(rotSpeed), fallSpd, body.Get()) || isHeavyDamaged)
        Destroy();
}

void UF_HoverDrone::Destroy() {
    Entity* e = entity.Get();
    e->OnDieInit();
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
    pirate::Blast(*e, 2, 4);
}

} // namespace game
