/*
 * Moves a single-shot pirate ship through three stored steps, Idle, Chase and Die, with OnUpdate
 * calling the current one once per frame. Init starts the Heavylifting routine, which supplies the
 * target and flyPoint those steps use, and sets the first missile delay. The missile timer runs
 * beside the steps and does not depend on which one is current. Losing the last weak spot switches
 * to Die, which ends in Destroy.
 */
#include "game/pirates/UF_Battleship.h"

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/Entity.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/PirateFlight.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(UF_Battleship, [](UF_Battleship& c, FieldReader& f) {
    f("entity", c.entity)("missilePoint", c.missilePoint)("rotSpeed", c.rotSpeed)("pool", c.pool)("mass", c.mass);
});

using engine::Random;

void UF_Battleship::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    pirate::InstallHooks(*this, *e, true);
}

void UF_Battleship::OnActivate() {
    Init();
}

void UF_Battleship::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    e->vehicleForward = t->Forward();
    fallSpd = e->speed;
    StartRoutine(Heavylifting());
    missileTime = pirate::Now();
    // Draws 4 to 11, the upper bound being excluded: with 7 drawn at time 100, ShootMissile first
    // fires on a frame later than 107.
    missileDelay = static_cast<float>(Random::Int(4, 12));
    OnIdleEnter();
}

void UF_Battleship::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) {
        e->CheckDistance(false);
        if (!e->HasWeakSpotAlive()) OnDieEnter();
    }
    if (processBehavior) (this->*processBehavior)();
    // The step may have ended in Destroy, so the rest of the frame is skipped for a ship that is
    // gone.
    if (IsDestroyed()) return;
    ShootMissile();
    e->SetMoveDirection();
    e->UpdateIndicate();
}

engine::Routine UF_Battleship::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            // Without a Manager the target is cleared, which makes Chase fall back to Idle on its
            // next run.
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
            SetRandomFlyPoint();
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(1, 5)));
    }
}

void UF_Battleship::SetRandomFlyPoint() {
    flyPoint = Manager::GetRandomPos(600.f);
    // Replaces whatever height GetRandomPos gave with 50 to 399.
    flyPoint.y = static_cast<float>(Random::Int(50, 400));
}

void UF_Battleship::SetMissileDelay() {
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(4, 12));
}

void UF_Battleship::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

engine::Routine UF_Battleship::ShootMissileSequenced() {
    pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, 0.f, true);
    co_await engine::Seconds(0.25f);
}

void UF_Battleship::OnIdleEnter() {
    processBehavior = &UF_Battleship::Idle;
}

void UF_Battleship::Idle() {
    if (entity->target) OnChaseEnter();
}

void UF_Battleship::OnChaseEnter() {
    processBehavior = &UF_Battleship::Chase;
}

void UF_Battleship::Chase() {
    Entity* e = entity.Get();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    pirate::ChaseStep(*e, flyPoint, static_cast<float>(rotSpeed), static_cast<float>(mass), chaseDirection);
}

void UF_Battleship::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    // The draw gives 0 or 1, so about half of the calls set the flag; a later call overwrites the
    // earlier result.
    isHeavyDamaged = Random::Int(0, 2) > 0;
}

void UF_Battleship::OnDieEnter() {
    processBehavior = &UF_Battleship::Die;
    // Stops both the weak-spot test in OnUpdate and the new targets from Heavylifting.
    entity->isAlive = false;
    fallSpd = 0.25f;
    fallRot = static_cast<float>(Random::Int(90, 540));
    crashPoint = pirate::CrashPoint(t->Position());
}

void UF_Battleship::Die() {
    if (pirate::FallStep(*entity, chaseDirection, static_cast<float>(mass), fallRot, fallSpd, crashPoint.y) ||
        isHeavyDamaged)
        Destroy();
}

void UF_Battleship::Destroy() {
    Entity* e = entity.Get();
    e->OnDieInit();
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
    pirate::Blast(*e, 2, 4);
}

} // namespace game
