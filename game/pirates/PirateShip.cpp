/*
 * Runs both kinds of pirate ship from one template: creation resolves the references and hooks the
 * ship into its Entity, activation starts a retargeting routine and arms the missile timer, and
 * each frame runs one stored step. That step, processBehavior, goes from Idle to Chase while the
 * entity has a target, and to Die once no weak spot lives. Heavylifting feeds the steps from the
 * side by writing the target and flyPoint. OnCreate has to come before Init, which works through
 * t.
 */
#include "game/pirates/PirateShip.h"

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
#include "game/pirates/UF_Battleship.h"
#include "game/pirates/UF_Bomber.h"

namespace game {

using engine::Random;

namespace {

template <class Kind> void ReadShip(PirateShip<Kind>& c, engine::FieldReader& f) {
    f("entity", c.entity)("missilePoint", c.missilePoint)("rotSpeed", c.rotSpeed)("pool", c.pool)("mass", c.mass);
    if constexpr (Kind::kIsBomber) {
        f("audDestroy", c.audDestroy)("missileCount", c.missileCount);
        DataRange::Read(f, "missileRandDelay", c.missileRandDelay);
    }
}

} // namespace

IRONHULL_REGISTER_COMPONENT(UF_Battleship, [](UF_Battleship& c, FieldReader& f) { ReadShip(c, f); });
IRONHULL_REGISTER_COMPONENT(UF_Bomber, [](UF_Bomber& c, FieldReader& f) { ReadShip(c, f); });

template <class Kind> void PirateShip<Kind>::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    // Without an Entity, t stays null; Init and OnUpdate return on the same test and so never
    // reach it.
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    // A bomber's death always comes from the weak-spot test of its frame step.
    pirate::InstallHooks(*this, *e, !Kind::kIsBomber);
    if constexpr (Kind::kIsBomber) Option::AddAudSF(audDestroy);
}

template <class Kind> void PirateShip<Kind>::OnActivate() {
    Init();
}

template <class Kind> void PirateShip<Kind>::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    // IsDestroyed is asked after OnPoolInit, so a ship destroyed during that call starts no
    // routines.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    if constexpr (Kind::kIsBomber) {
        glm::vec3 p = t->Position();
        p.y = static_cast<float>(Random::Int(25, 100));
        t->SetPosition(p);
    } else {
        e->vehicleForward = t->Forward();
    }
    fallSpd = e->speed;
    StartRoutine(Heavylifting());
    SetMissileDelay();
    // The turn comes after the new height is set, because the direction is measured from the
    // current position.
    if constexpr (Kind::kIsBomber)
        if (const Entity* tank = pirate::TankUnit())
            t->SetRotation(pirate::LookAlong(pirate::RootOf(tank) - t->Position(), t->Rotation()));
    OnIdleEnter();
}

template <class Kind> void PirateShip<Kind>::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) {
        e->CheckDistance(false);
        // OnDieEnter clears isAlive, so the next frame does not enter it again; Die already runs
        // as this frame's step.
        if (!e->HasWeakSpotAlive()) OnDieEnter();
    }
    if (processBehavior) (this->*processBehavior)();
    if (IsDestroyed()) return;
    // Also while falling: the launch itself checks that the ship is alive.
    ShootMissile();
    e->UpdateIndicate();
}

// Renews target and fly point every 1 to 4 s. A null user empties the target, which sends Chase
// back to Idle; a dead ship's loop keeps waiting but changes nothing.
template <class Kind> engine::Routine PirateShip<Kind>::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
            SetRandomFlyPoint();
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(1, 5)));
    }
}

template <class Kind> void PirateShip<Kind>::SetRandomFlyPoint() {
    if constexpr (Kind::kIsBomber) {
        flyPoint = Manager::GetRandomPos(static_cast<float>(Random::Int(200, 400)));
        flyPoint.y = static_cast<float>(Random::Int(5, 40));
    } else {
        flyPoint = Manager::GetRandomPos(600.f);
        flyPoint.y = static_cast<float>(Random::Int(50, 400));
    }
}

template <class Kind> void PirateShip<Kind>::SetMissileDelay() {
    missileTime = pirate::Now();
    missileDelay = static_cast<float>(Random::Int(missileRandDelay[0], missileRandDelay[1]));
}

template <class Kind> void PirateShip<Kind>::ShootMissile() {
    if (!(missileDelay < pirate::Now() - missileTime)) return;
    // Re-armed before the activity test, so an inactive ship skips this salvo and waits out a full
    // new delay.
    SetMissileDelay();
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

template <class Kind> engine::Routine PirateShip<Kind>::ShootMissileSequenced() {
    // With missileCount 3 the launches come at 0, 0.25 and 0.5 s. The delay to the next salvo
    // already runs from the first launch.
    for (int i = 0; i < missileCount; ++i) {
        pirate::LaunchOne(entity.Get(), missilePoint, missilePointIndex, 0.f, true);
        co_await engine::Seconds(0.25f);
    }
}

template <class Kind> void PirateShip<Kind>::OnIdleEnter() {
    processBehavior = &PirateShip::Idle;
}

template <class Kind> void PirateShip<Kind>::Idle() {
    if (entity->target) OnChaseEnter();
}

template <class Kind> void PirateShip<Kind>::OnChaseEnter() {
    processBehavior = &PirateShip::Chase;
}

template <class Kind> void PirateShip<Kind>::Chase() {
    Entity* e = entity.Get();
    if (!e->target) {
        OnIdleEnter();
        return;
    }
    pirate::ChaseStep(*e, flyPoint, static_cast<float>(rotSpeed), static_cast<float>(mass), chaseDirection);
}

template <class Kind> void PirateShip<Kind>::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    isHeavyDamaged = Random::Int(0, 2) > 0;
}

template <class Kind> void PirateShip<Kind>::OnDieEnter() {
    processBehavior = &PirateShip::Die;
    entity->isAlive = false;
    fallSpd = 0.25f;
    fallRot = static_cast<float>(Random::Int(90, 540));
    crashPoint = pirate::CrashPoint(t->Position());
}

template <class Kind> void PirateShip<Kind>::Die() {
    // FallStep stands first so that it runs on every frame; a heavily damaged ship still gets one
    // fall step before it bursts.
    if (pirate::FallStep(*entity, chaseDirection, static_cast<float>(mass), fallRot, fallSpd, crashPoint.y) ||
        isHeavyDamaged)
        Destroy();
}

template <class Kind> void PirateShip<Kind>::Destroy() {
    Entity* e = entity.Get();
    e->OnDieInit();
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
    if constexpr (Kind::kIsBomber) {
        const glm::vec3 c = e->CenterPosition();
        pirate::SpawnAt(Pool::ShellExplosion, c);
        pirate::Blast(*e, 4, 8);
        // Without heavy damage only a finished fall leads here, so a wreck that burst early does
        // not shake the camera.
        if (!isHeavyDamaged) pirate::Shake(2.f, 3.f);
        // The bomber's own emitter is switched off with it: the crash is heard from where it fell.
        pirate::PlayDetached(audDestroy.Get(), c);
    } else {
        pirate::Blast(*e, 2, 4);
    }
}

// The member bodies live in this .cpp, so a further kind needs its own instantiation here to link.
template class PirateShip<GunshipValues>;
template class PirateShip<BomberValues>;

} // namespace game
