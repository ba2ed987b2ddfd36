/*
 * Runs a flyer as a small state machine: OnUpdate calls the member function held in
 * processBehavior, which goes from Idle to Chase when a target is set and to Die once no weak spot
 * is left alive. The Heavylifting routine renews the target and flyPoint on its own clock, and
 * Chase steers by them each frame. Missiles have a separate timer that starts a salvo routine.
 * Init must get past its checks first, since it starts the routine and sets the first state.
 */
#include "game/pirates/UF_Bomber.h"

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/core/util/DataRange.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/PirateFlight.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(UF_Bomber, [](UF_Bomber& c, FieldReader& f) {
    f("entity", c.entity)("audDestroy", c.audDestroy)("missilePoint", c.missilePoint);
    DataRange::Read(f, "missileRandDelay", c.missileRandDelay);
    f("missileCount", c.missileCount)("rotSpeed", c.rotSpeed)("pool", c.pool)("mass", c.mass);
});

using engine::Random;

void UF_Bomber::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    // Its death always comes from the weak-spot test of its frame step.
    pirate::InstallHooks(*this, *e, false);
    Option::AddAudSF(audDestroy);
}

void UF_Bomber::OnActivate() {
    Init();
}

void UF_Bomber::Init() {
    Entity* e = entity.Get();
    // A set hasInitPool ends the call, so a repeated activation does not start a second
    // Heavylifting loop.
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    glm::vec3 p = t->Position();
    p.y = static_cast<float>(Random::Int(25, 100));
    t->SetPosition(p);
    fallSpd = e->speed;
    StartRoutine(Heavylifting());
    SetMissileDelay();
    // The new height is already in place, so the bomber is turned along the line from there; with
    // no tank it keeps its rotation.
    if (const Entity* tank = pirate::TankUnit())
        t->SetRotation(pirate::LookAlong(pirate::RootOf(tank) - t->Position(), t->Rotation()));
    OnIdleEnter();
}

void UF_Bomber::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) {
        e->CheckDistance(false);
        // OnDieEnter clears isAlive, so the death state is entered once; entering it each frame
        // would redraw fallRot and keep resetting fallSpd.
        if (!e->HasWeakSpotAlive()) OnDieEnter();
    }
    if (processBehavior) (this->*processBehavior)();
    // The state step may have ended in Destroy, so nothing more is done with a destroyed
    // component.
    if (IsDestroyed()) return;
    ShootMissile();
    e->SetMoveDirection();
    e->UpdateIndicate();
}

engine::Routine UF_Bomber::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
            SetRandomFlyPoint();
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(1, 5)));
    }
}

void UF_Bomber::SetRandomFlyPoint() {
    flyPoint = Manager::GetRandomPos(static_cast<float>(Random::Int(200, 400)));
    flyPoint.y = static_cast<float>(Random::Int(5, 40));
}

void UF_Bomber::SetMissileDelay() {
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(missileRandDelay[0], missileRandDelay[1]));
}

void UF_Bomber::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    // The delay counts from the start of a salvo, not its end, and an inactive bomber uses up its
    // turn without firing.
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

engine::Routine UF_Bomber::ShootMissileSequenced() {
    // A missileCount of 4 launches at about 0, 0.25, 0.5 and 0.75 seconds.
    for (int i = 0; i < missileCount; ++i) {
        pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, 0.f, true);
        co_await engine::Seconds(0.25f);
    }
}

void UF_Bomber::OnIdleEnter() {
    processBehavior = &UF_Bomber::Idle;
}

void UF_Bomber::Idle() {
    if (entity->target) OnChaseEnter();
}

void UF_Bomber::OnChaseEnter() {
    processBehavior = &UF_Bomber::Chase;
}

void UF_Bomber::Chase() {
    Entity* e = entity.Get();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    pirate::ChaseStep(*e, flyPoint, static_cast<float>(rotSpeed), static_cast<float>(mass), chaseDirection);
}

void UF_Bomber::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    // Redrawn at each hit, so the last hit decides: a later draw of 0 takes back an earlier mark.
    isHeavyDamaged = Random::Int(0, 2) > 0;
}

void UF_Bomber::OnDieEnter() {
    processBehavior = &UF_Bomber::Die;
    entity->isAlive = false;
    fallSpd = 0.25f;
    fallRot = static_cast<float>(Random::Int(90, 540));
    crashPoint = pirate::CrashPoint(t->Position());
}

void UF_Bomber::Die() {
    // FallStep stands first so that it runs even for a heavily damaged bomber, which then bursts
    // in the same frame instead of falling on.
    if (pirate::FallStep(*entity, chaseDirection, static_cast<float>(mass), fallRot, fallSpd, crashPoint.y) ||
        isHeavyDamaged)
        Destroy();
}

void UF_Bomber::Destroy() {
    Entity* e = entity.Get();
    e->OnDieInit();
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
    const glm::vec3 c = e->CenterPosition();
    pirate::SpawnAt(Pool::ShellExplosion, c);
    pirate::Blast(*e, 4, 8);
    // Only a bomber that fell all the way shakes the view.
    if (!isHeavyDamaged) pirate::Shake(2.f, 3.f);
    // The bomber's own emitter is switched off with it: the crash is heard from where it fell.
    pirate::PlayDetached(audDestroy.Get(), c);
}

} // namespace game
