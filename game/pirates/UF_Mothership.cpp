/*
 * Takes a carrier through Appear, Idle and Flee, with Die as the other way out; both ways end in
 * Destroy. burnTime drives the visible part: Appear counts it down from 1, and Flee counts it back
 * up. Idle starts the Spawn routine, which releases the ships, waits for the field to empty and
 * then switches the state to Flee. Init enters the ship in the manager's list and Destroy takes it
 * out, so the two must stay paired.
 */
#include "game/pirates/UF_Mothership.h"

#include <array>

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

IRONHULL_REGISTER_COMPONENT(UF_Mothership, [](UF_Mothership& c, FieldReader& f) {
    f("entity", c.entity)("spawn", c.spawn)("rotSpeed", c.rotSpeed)("pool", c.pool);
});

using engine::Random;

namespace {
// Materialising and dissolving each take this many seconds.
constexpr float kFadeSeconds = 20.f;
} // namespace

void UF_Mothership::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    pirate::InstallHooks(*this, *e, true);
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
    // Matches the burnTime that Appear starts from, so the ship is not seen during the wait before
    // it materialises.
    SetShaderSliceAmount(1.f);
}

void UF_Mothership::OnActivate() {
    Init();
}

void UF_Mothership::Init() {
    Entity* e = entity.Get();
    if (!e || e->hasInitPool) return;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    e->vehicleForward = t->Forward();
    const Entity* tank = pirate::TankUnit();
    const float d = tank ? glm::distance(t->Position(), pirate::RootOf(tank)) : 0.f;
    glm::vec3 p = t->Position();
    // The height grows with the distance to the tank: 300 units away gives 300 / 3 + 200 = 300.
    // Without a tank the distance counts as 0 and the ship goes to 200.
    p.y = d / 3.f + 200.f;
    t->SetPosition(p);
    fallSpd = e->speed;
    StartRoutine(Heavylifting());
    OnAppearEnter();
    if (Manager* mgr = Manager::m.Get()) mgr->mothership.emplace_back(this);
    hasStartedSpawn = false;
}

void UF_Mothership::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) e->CheckDistance(false);
    if (processBehavior) (this->*processBehavior)();
    // Flee and Die can both end in Destroy during the state step above.
    if (IsDestroyed()) return;
    pirate::Accel(*e, fallSpd);
    e->UpdateIndicate();
}

void UF_Mothership::SetShaderSliceAmount(float amount) {
    if (Entity* e = entity.Get()) pirate::SetSliceAmount(*e, amount);
}

float UF_Mothership::GetShaderSliceAmount() {
    Entity* e = entity.Get();
    // burnTime is handed over as well, and is itself the answer when there is no entity.
    return e ? pirate::GetSliceAmount(*e, burnTime) : burnTime;
}

engine::Routine UF_Mothership::Heavylifting() {
    for (;;) {
        if (Entity* e = entity.Get(); e && e->isAlive) {
            const Manager* mgr = Manager::m.Get();
            e->SetTarget(mgr ? mgr->user.Get() : nullptr);
        }
        co_await engine::Seconds(static_cast<float>(Random::Int(1, 5)));
    }
}

int UF_Mothership::ReleaseCount(int levelNumber) {
    // A scene without a level number (the endless one) counts as level 0: four gunships.
    return levelNumber / 12 + 4;
}

Pool UF_Mothership::GetRandomBattleShipPool() {
    static constexpr std::array<Pool, 4> kShips = {Pool::UF_Battleship11, Pool::UF_Battleship16,
                                                   Pool::UF_Battleship4, Pool::UF_Battleship8};
    // The index relies on Random::Int leaving out its upper bound; a change to the list must
    // change this 4 too.
    return kShips[static_cast<size_t>(Random::Int(0, 4))];
}

int UF_Mothership::LiveMotherships() {
    const Manager* mgr = Manager::m.Get();
    if (!mgr) return 0;
    int count = 0;
    // Entries whose ship or entity is gone are passed over, so the result can be smaller than the
    // list.
    for (const engine::Ref<UF_Mothership>& ship : mgr->mothership)
        if (const UF_Mothership* s = ship.Get())
            if (const Entity* e = s->entity.Get(); e && e->isAlive) ++count;
    return count;
}

engine::Routine UF_Mothership::Spawn() {
    // Set before the first wait, because Idle tests it each frame and would otherwise start
    // another wave.
    hasStartedSpawn = true;
    co_await engine::Seconds(static_cast<float>(Random::Int(1, 6)));
    const int count = ReleaseCount(Manager::CurrentLevelNumber());
    for (int i = 0; i < count; ++i) {
        // Looked up for each ship, so the release point follows a carrier that moves during the
        // wave.
        const engine::Node* from = spawn ? spawn.Get() : t;
        if (Manager* mgr = Manager::m.Get()) mgr->SetPool(GetRandomBattleShipPool(), 1, from->Position(), 1);
        co_await engine::Seconds(Random::Float(0.1f, 0.5f));
    }
    co_await engine::Seconds(5.f);
    // A ship that was shot down and still dives is listed but no longer counts.
    for (;;) {
        const Manager* mgr = Manager::m.Get();
        // With one live mothership and an enemy count of 3, 1 < 3 keeps waiting; at a count of 1
        // the loop ends. It also ends when the manager is gone.
        if (!mgr || !(LiveMotherships() < mgr->aliveEnemyCount)) break;
        co_await engine::Seconds(1.f);
    }
    co_await engine::Seconds(static_cast<float>(Random::Int(1, 6)));
    OnFleeEnter();
}

void UF_Mothership::OnAppearEnter() {
    processBehavior = &UF_Mothership::Appear;
    burnTime = 1.f;
    appearTime = pirate::Now();
    appearDelay = Random::Float(0.1f, 5.5f);
}

void UF_Mothership::Appear() {
    // The ship holds still in its fade for a random delay before burnTime starts to fall.
    if (!(appearDelay < pirate::Now() - appearTime)) return;
    // A frame of 0.02 seconds takes off 0.001, so the fade lasts 20 seconds at whatever frame
    // rate.
    burnTime -= engine::Clock::DeltaTime() / kFadeSeconds;
    SetShaderSliceAmount(burnTime);
    if (GetShaderSliceAmount() <= 0.f) OnIdleEnter();
}

void UF_Mothership::OnIdleEnter() {
    processBehavior = &UF_Mothership::Idle;
}

void UF_Mothership::Idle() {
    if (burnTime < 1.f && !hasStartedSpawn) StartRoutine(Spawn());
}

void UF_Mothership::OnFleeEnter() {
    processBehavior = &UF_Mothership::Flee;
}

void UF_Mothership::Flee() {
    // Goes on from the value Appear left, at or just below 0, so the ship dissolves without a
    // jump.
    burnTime += engine::Clock::DeltaTime() / kFadeSeconds;
    SetShaderSliceAmount(burnTime);
    entity->vehicleForward = t->Forward();
    if (burnTime >= 1.f) Destroy();
}

void UF_Mothership::OnDisappearEnter() {
    processBehavior = &UF_Mothership::Disappear;
    // Starts from the whole ship whatever was showing, whereas Flee carries on from the present
    // value.
    burnTime = 0.f;
}

void UF_Mothership::Disappear() {
    burnTime += engine::Clock::DeltaTime() / kFadeSeconds;
    SetShaderSliceAmount(burnTime);
}

void UF_Mothership::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    // Each hit draws afresh, so the last one decides whether Die cuts the dive short.
    isHeavyDamaged = Random::Int(0, 2) > 0;
}

void UF_Mothership::OnDieEnter() {
    processBehavior = &UF_Mothership::Die;
    entity->isAlive = false;
    crashPoint = pirate::CrashPoint(t->Position());
}

void UF_Mothership::Die() {
    // The dive step comes first in the test, so it is made even in the frame that destroys a
    // heavily damaged ship.
    if (pirate::DiveStep(*entity, crashPoint, static_cast<float>(rotSpeed), fallSpd) || isHeavyDamaged) Destroy();
}

void UF_Mothership::Destroy() {
    entity->OnDieInit();
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
    // A ship that fled was not shot down, so without this it could go on being counted by
    // LiveMotherships.
    if (Manager* mgr = Manager::m.Get()) mgr->RemoveMothership(this);
}

} // namespace game
