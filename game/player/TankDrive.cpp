/*
 * Sets up the scene's tank and drives it over the ground. In each unpaused update, Steer ramps the
 * speed, moves a working pose of the root and returns the hull's new heading; ProcessRaycast then
 * puts that pose on the ground, writes it, and leans the hull to the slope. The late update aims
 * and fires while the tank lives, and shakes the camera once it does not. Upgrade levels scale the
 * speeds, the defence and the anti-missile turrets, so they are loaded before the start code uses
 * those values.
 */
#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/core/units/PivotPose.h"
#include "game/core/util/Drawn.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasSideHullNotify.h"

namespace game {

// `t` and `entity` are not read here, since OnCreate fills them.
IRONHULL_REGISTER_COMPONENT(Tank, [](Tank& c, FieldReader& f) {
    f("body", c.body)("moveSpeed", c.moveSpeed)("bodySpeed", c.bodySpeed)("bodyRev", c.bodyRev);
    f("wheel", c.wheel)("machineFlare", c.machineFlare)("audEngine", c.audEngine);
    f("head", c.head)("joint", c.joint)("shootPoint", c.shootPoint);
    f("muzzleParticle", c.muzzleParticle)("muzzleLight", c.muzzleLight);
    f("turretSpeed", c.turretSpeed)("shotInterval", c.shotInterval)("splashRadius", c.splashRadius);
    f("audTurret", c.audTurret)("audShoot", c.audShoot)("audReload", c.audReload)("audDestroy", c.audDestroy);
    f("audHit", c.audHit)("audUpgradeDamage", c.audUpgradeDamage)("audUpgradeDefence", c.audUpgradeDefence);
    f("audUpgradeSpeed", c.audUpgradeSpeed)("missilePoint", c.missilePoint)("hpHudMat", c.hpHudMat);
    f("explosion", c.explosion)("tankMatDestroy", c.tankMatDestroy)("antiMissileHolder", c.antiMissileHolder);
    f("antiMissileCount", c.antiMissileCount)("antiMissileRange", c.antiMissileRange);
    f("hullColliderSize", c.hullColliderSize)("hullColliderCenter", c.hullColliderCenter);
});

namespace {

constexpr glm::vec3 kUp(0.f, 1.f, 0.f);

// Without a Manager the game counts as running.
bool IsPaused() {
    const Manager* m = Manager::m.Get();
    return m && m->isPaused;
}

} // namespace

// ---- Scaled values ----

float Tank::GetMoveSpeed() const {
    // With a base of 12, level 10 gives 12 + 0.24 * 10 * 0.5 = 13.2, and level 40 gives 16.8.
    return moveSpeed + moveSpeed / 50.f * static_cast<float>(levelSpeed) * 0.5f;
}

float Tank::GetBodyRotSpeed() const {
    // With a base of 60, level 10 gives 60 + 1.2 * 10 = 72 degrees per second.
    return bodySpeed + bodySpeed / 50.f * static_cast<float>(levelSpeed);
}

float Tank::GetHullDefence() const {
    return 2.f * static_cast<float>(levelDefence);
}

float Tank::GetAntiMissileRange() const {
    return static_cast<float>(antiMissileRange + levelDefence);
}

int Tank::GetAntiMissileCount() const {
    // Integer division adds a turret at every ninth level: from a base of 1, level 8 still gives
    // 1, level 9 gives 2 and level 40 gives 5.
    return antiMissileCount + levelDefence / 9;
}

// ---- Lifecycle ----

void Tank::OnCreate() {
    Manager::tank = this;
    t = &GetNode();
    entity = GetComponent<Entity>();
    // Needs `entity` from the line above, because the new box is also listed among the entity's
    // colliders.
    AddHullCollider();
    // Picks a random starting heading in whole degrees; turning about its own position leaves the
    // tank where it stands.
    t->RotateAround(t->Position(), kUp, static_cast<float>(engine::Random::Int(0, 360)));
    SetMuzzleFlash(false);
}

void Tank::OnStart() {
    // Comes first because the speed, defence and anti-missile values below are worked out from the
    // loaded levels.
    Load();
    Entity* self = entity.Get();
    // If the entity is not accepted, the rest of the start is skipped, including the death handler
    // and the starting speed. A tank with no Entity at all carries on.
    if (self && !self->AddEntity()) return;
    if (self) {
        // The handler holds a Ref and looks it up when called, so it does nothing if the tank is
        // gone by then.
        const engine::Ref<Tank> tank(this);
        self->onDieEnter = [tank] {
            if (Tank* alive = tank.Get()) alive->OnDieEnter();
        };
    }
    // The tank starts at full speed instead of ramping up from zero.
    moveSpeedManaged = GetMoveSpeed();
    for (const engine::Ref<engine::AudioSource>* source :
         {&audEngine, &audTurret, &audShoot, &audUpgradeDamage, &audUpgradeDefence, &audUpgradeSpeed,
          &audDestroy, &audReload})
        Option::AddAudSF(*source);
    for (const engine::Ref<engine::AudioSource>& source : audHit)
        Option::AddAudSF(source);
    if (engine::AudioSource* source = audEngine.Get()) source->Play();
    SetNormalTargetPos();
    if (Manager* m = Manager::m.Get())
        m->SetAntiMissile(self, antiMissileHolder.Get(), static_cast<int>(GetAntiMissileRange()), 1.f,
                          GetAntiMissileCount());
    if (self) self->defence = GetHullDefence();
    if (self)
        if (CanvasSideHullNotify* panel = Manager::GetCanvasSideHullNotify()) panel->SetInitialHp(self->curHp);
}

void Tank::OnUpdate() {
    // Stands before the pause check, so hull warnings and lamps are still handled while paused.
    SetHpHud();
    if (IsPaused()) return;
    // Steer and ProcessRaycast share this pose. Nothing reaches the node until ProcessRaycast
    // writes it, so Steer has to run first.
    PivotPose root(*t);
    const std::optional<glm::quat> hullTurn = Steer(root);
    ProcessRaycast(root, hullTurn);
}

void Tank::OnLateUpdate() {
    const Entity* self = entity.Get();
    if (self && self->isAlive) {
        Aim();
        ShootShell();
        ShootMissile();
        SetMachineFlare();
        return;
    }
    // Reached in every late update while the tank is dead, so the shake is requested again each
    // frame.
    if (Manager* m = Manager::m.Get())
        if (ThirdPersonCamera* camera = m->thirdPersonCamera.Get())
            camera->SetSplashShake(t->Position(), 600, 10);
    // A tank that dies braking must not keep its brake lights lit.
    SetMachineFlare();
}

void Tank::AddHullCollider() {
    engine::Node* hull = body.Get();
    if (!hull || hullColliderSize == glm::vec3(0.f)) return;
    // Only a hull on layer 0 takes the root's layer; one that already has another layer keeps it.
    engine::Object& o = hull->GetObject();
    // Enemy rays look for the player on the root's layer.
    if (o.Layer() == 0) o.SetLayer(GetObject().Layer());
    engine::BoxCollider* box = o.AddComponent<engine::BoxCollider>(hullColliderSize, hullColliderCenter);
    if (Entity* self = entity.Get(); self && box) self->colliders.emplace_back(box);
}

// ---- Driving ----

std::optional<glm::quat> Tank::Steer(PivotPose& root) {
    const float dt = engine::Clock::DeltaTime();
    // The wheels carry only their meshes.
    if (IsDrawn())
        for (const engine::Ref<engine::Node>& w : wheel)
            if (engine::Node* n = w.Get()) n->RotateAround(n->Position(), n->Up(), moveSpeedManaged * dt * 100.f);

    const Manager* m = Manager::m.Get();
    const bool isAlive = entity && entity->isAlive;
    // Once the game has ended the tank speeds up even if braked or dead. Otherwise it gains 2
    // units per second each second, and loses 5 when braking or 1 when dead: from 12, a braked
    // tank stops in 2.4 seconds and a wreck rolls for 12.
    if ((m && m->hasEnded) || (!isHalt && isAlive))
        moveSpeedManaged = std::min(moveSpeedManaged + 2.f * dt, GetMoveSpeed());
    else
        moveSpeedManaged = std::max(moveSpeedManaged - dt * (isAlive ? 5.f : 1.f), 0.f);

    engine::Node* hull = body.Get();
    if (!hull) return std::nullopt;
    // Moves along the hull's present heading; the turn returned below only affects the next
    // frame's move.
    root.SetPosition(root.Position() + hull->Forward() * moveSpeedManaged * dt);
    // An empty result means no turn. A braking tank therefore keeps its heading while it still
    // rolls.
    if (isHalt) return std::nullopt;

    // The direction comes from the Manager's `user` when one is set, otherwise from the tank's own
    // entity.
    const Entity* user = m && m->user ? m->user.Get() : entity.Get();
    if (!user) return std::nullopt;
    const glm::vec3 heading = engine::math::Normalize(user->movingDirection);
    // A zero direction has no heading to look along, so the hull stays as it is.
    if (heading == glm::vec3(0.f)) return std::nullopt;
    return engine::math::RotateTowards(hull->Rotation(), engine::math::LookRotation(heading, kUp),
                                       dt * GetBodyRotSpeed());
}

void Tank::ProcessRaycast(PivotPose& root, const std::optional<glm::quat>& hullTurn) {
    // The hull turns under the root's rotation alone, which the move leaves as it is: the root's move
    // and the hull's turn may both wait until after the probe.
    rayInfo = Manager::RaycastGround(root.Position());
    // Only the height is taken from the hit. If the probe finds no ground, the root keeps its
    // height.
    if (rayInfo) {
        const glm::vec3 p = root.Position();
        root.SetPosition({p.x, rayInfo.point.y, p.z});
    }
    // Written even when no ground was hit or there is no hull, or the move made by Steer would be
    // lost.
    root.Write();
    engine::Node* hull = body.Get();
    if (!hull) return;
    // The turn is read back as the hull would work it out once written, and only the lean written.
    const glm::quat rotation =
        hullTurn ? hull->RotationFromLocal(hull->LocalRotationFor(*hullTurn)) : hull->Rotation();
    const float dt = engine::Clock::DeltaTime();
    const glm::vec3 normal = rayInfo.normal;
    const glm::vec3 up = rotation * glm::vec3(0, 1, 0);
    // The angle between the flipped pair is the angle between up and the normal, to the bit: a
    // negation is exact and the products of the dot product keep their signs.
    float remaining = 0.f;
    // The call also fills `remaining` with the angle still to lean, which the next line needs.
    // Multiplying on the left applies the lean in world space, on top of the heading.
    const glm::quat wanted = engine::math::FromToRotation(-up, -normal, remaining) * rotation;
    // The step shrinks with the angle left, so the lean eases out. With `bodyRev` 40 and a frame
    // of 0.02 seconds, 10 degrees left gives a step of 8; from 0.025 seconds up, the step covers
    // the whole rest.
    hull->SetRotation(engine::math::RotateTowards(rotation, wanted, dt * bodyRev * remaining));
}

void Tank::SetMachineFlare() {
    // The lamps on the hull need a living tank, while the HUD indicator below follows the brake
    // alone.
    const bool isLit = isHalt && entity && entity->isAlive;
    for (const engine::Ref<engine::Object>& flare : machineFlare)
        if (engine::Object* o = flare.Get()) o->SetActive(isLit);
    if (CanvasPlay* hud = Manager::canvasPlay.Get())
        if (engine::Image* indicator = hud->haltFlare.Get()) indicator->SetEnabled(isHalt);
}

} // namespace game
