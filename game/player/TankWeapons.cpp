#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/core/units/DamageSource.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/util/Drawn.h"
#include "game/core/scene/Operator.h"
#include "game/core/pools/PoolManager.h"
#include "game/player/Missile.h"
#include "game/player/Radar.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasRetry.h"

namespace game {

namespace {

constexpr glm::vec3 kUp(0.f, 1.f, 0.f);
// The shell's speed, units per second.
constexpr float kShellSpeed = 1500.f;
constexpr float kRecoil = 0.75f;
constexpr float kSalvoStep = 0.25f;
constexpr float kSalvoDelay = 8.f;

ThirdPersonCamera* Camera() {
    Manager* m = Manager::m.Get();
    return m ? m->thirdPersonCamera.Get() : nullptr;
}

void SpawnFromPool(Pool kind, glm::vec3 at) {
    if (PoolManager* pools = Manager::pool.Get()) pools->Get(kind).Spawn(at, engine::math::Identity());
}

} // namespace

// ---- Scaled values ----

float Tank::GetTurretRotSpeed() const {
    return turretSpeed + turretSpeed / 30.f * static_cast<float>(levelSpeed);
}

float Tank::GetShellDamage() const {
    const float base = entity ? entity->damage : 0.f;
    return base + base / 50.f * static_cast<float>(levelDamage);
}

int Tank::GetMissileCount() const {
    return static_cast<int>(static_cast<float>(levelDamage) / 3.5f + 1.f);
}

// ---- Turret ----

void Tank::SetNormalTargetPos() {
    const ThirdPersonCamera* camera = Camera();
    if (!camera || !camera->t) return;
    targetPos = t->Position() + camera->t->Forward() * 100.f;
}

void Tank::Aim() {
    engine::Node* turret = head.Get();
    if (!turret) return;
    const float dt = engine::Clock::DeltaTime();
    const glm::vec3 aim = targetPos - t->Position();
    turret->SetRotation(engine::math::RotateTowards(turret->Rotation(), engine::math::LookRotation(aim, kUp),
                                                    dt * GetTurretRotSpeed()));
    // Read once: the pull-back moves the turret without turning it.
    const glm::vec3 forward = turret->Forward();
    if (const engine::Node* mount = joint.Get())
        turret->SetPosition(mount->Position() - forward * headPullbackMag);
    headPullbackMag += (0.f - headPullbackMag) * dt * 3.f;

    engine::AudioSource* motor = audTurret.Get();
    if (!motor) return;
    // The motor hums while the turret is still turning towards the aim, and falls quiet once it is on it.
    // Whether it already hums is asked only while it should.
    const float left = engine::math::Angle(forward, aim);
    if (left > 1.f && !motor->IsPlaying()) motor->Play();
    if (left <= 1.f) motor->Stop();
}

void Tank::SetMuzzleFlash(bool on) {
    if (engine::ParticleSystem* p = muzzleParticle.Get()) {
        if (on && !p->IsPlaying()) p->Play();
        if (!on && p->IsPlaying()) p->Stop();
    }
    if (engine::Light* light = muzzleLight.Get()) light->SetEnabled(on);
}

// ---- Gun ----

LayerMask Tank::ShootMask() const {
    return Manager::layerGround | Manager::layerObstacle | Manager::GetEnemyLayer(entity.Get());
}

engine::RayHit Tank::RaycastShootPoint(glm::vec3 muzzle, glm::vec3 forward) {
    const Entity* self = entity.Get();
    hitData = Manager::Raycast(muzzle - forward, forward, self ? self->range : 0.f, ShootMask());
    return hitData;
}

bool Tank::IsAnythingButGroundInLine(glm::vec3 muzzle, glm::vec3 forward) const {
    const Entity* self = entity.Get();
    const LayerMask above(ShootMask().bits & ~Manager::layerGround.bits);
    return Manager::CheckRay(muzzle - forward, forward, above, self ? self->range : 0.f);
}

void Tank::ShootShell() {
    const Manager* m = Manager::m.Get();
    if (!m || !m->CanControl()) return;
    if (!(engine::Clock::Time() - shoootTime > static_cast<double>(shotInterval))) return;
    const engine::Node* muzzle = shootPoint.Get();
    const engine::Node* turret = head.Get();
    if (!muzzle || !turret) return;
    const glm::vec3 origin = muzzle->Position();
    const glm::vec3 forward = turret->Forward();
    // Units never stand on the ground's layer, so a barrel that points at nothing but the ground
    // fires at nobody; the walk over the terrain's triangles is left for the frames it can matter.
    if (!IsAnythingButGroundInLine(origin, forward)) return;
    const engine::RayHit hit = RaycastShootPoint(origin, forward);
    const engine::Object* struck = engine::Physics::ObjectOf(hit);
    if (!struck) return;
    const engine::Node* top = &struck->GetNode();
    while (top->Parent())
        top = top->Parent();
    Entity* target = top->GetObject().GetComponent<Entity>();
    if (!target || !target->isAlive) return;
    StartRoutine(Damage(target, origin, forward));
}

engine::Routine Tank::Damage(engine::Ref<Entity> target, glm::vec3 origin, glm::vec3 forward) {
    shoootTime = engine::Clock::Time();
    if (engine::AudioSource* shot = audShoot.Get()) shot->Play();
    SetMuzzleFlash(true);
    headPullbackMag = kRecoil;
    if (CanvasPlay* hud = Manager::canvasPlay.Get()) hud->SplashCrosshair(300);
    if (ThirdPersonCamera* camera = Camera()) camera->SetSplashShake(t->Position(), 100, 1);
    // The hit's origin is where the tank fired from, not where it has driven to when the shell lands:
    // a creature that charges the point it was shot from must not chase the tank's later position.
    if (hitData) StartRoutine(DelayAttack(target, hitData.point, origin, forward, t->Position()));

    co_await engine::Seconds(0.1f);
    SetMuzzleFlash(false);
    Manager::TakeScreenshotRandom(false);

    co_await engine::Seconds(0.3f);
    if (engine::AudioSource* reload = audReload.Get()) reload->Play();
}

engine::Routine Tank::DelayAttack(engine::Ref<Entity> target, glm::vec3 hitPoint, glm::vec3 origin,
                                  glm::vec3 forward, glm::vec3 shotFrom) {
    const Entity* aimed = target.Get();
    const float flight =
        aimed && aimed->t ? glm::distance(aimed->t->Position(), t->Position()) / kShellSpeed : 0.f;
    co_await engine::Seconds(flight);

    glm::vec3 impact = hitPoint;
    if (const engine::RayHit again = RaycastShootPoint(origin, forward)) impact = again.point;
    const float damage = GetShellDamage();
    // The unit may have been destroyed during the flight: then nobody takes the direct hit, but the
    // splash still lands around the impact.
    Entity* struck = target.Get();
    const DamageSourceScope gun(DamageSource::Gun);
    if (struck) struck->Damaged(entity.Get(), damage, impact, glm::vec3(0.f), shotFrom, false);
    if (Entity* self = entity.Get()) self->SplashDamage(struck, damage, splashRadius, impact, true, struck);
    SpawnFromPool(Pool::ShellExplosion, impact);
}

// ---- Missile salvos ----

void Tank::ShootMissile() {
    const double now = engine::Clock::Time();
    if (!(now - missileTime > static_cast<double>(missileDelay))) return;
    missileTime = now;
    missileDelay = kSalvoDelay;
    if (GetObject().ActiveInHierarchy()) StartRoutine(ShootMissileSequenced());
}

engine::Routine Tank::ShootMissileSequenced() {
    for (int i = 0; i < GetMissileCount(); ++i) {
        Manager* m = Manager::m.Get();
        Entity* target = m ? m->GetRandomTargetExceptFrom(entity.Get(), lastMissileTarget.Get()) : nullptr;
        lastMissileTarget = target;
        const bool isAlive = entity && entity->isAlive;
        // A tank without launch points launches nothing, but keeps its rhythm.
        if (target && isAlive && !stopMissile && !missilePoint.empty()) {
            const engine::Node* from = missilePoint[static_cast<size_t>(missilePointIndex)].Get();
            PoolManager* pools = Manager::pool.Get();
            const auto missile = pools ? pools->missile.GetObject() : nullptr;
            if (from && missile)
                if (engine::Object* made =
                        engine::Resources::Instantiate(*missile, from->Position(), from->Rotation()))
                    if (Missile* launched = Manager::ComponentOf<Missile>(made))
                        launched->Init(target, entity.Get(), true, 0.f, 4);
        }
        if (!missilePoint.empty())
            missilePointIndex = (missilePointIndex + 1) % static_cast<int>(missilePoint.size());
        co_await engine::Seconds(kSalvoStep);
    }
}

// ---- Hull state ----

void Tank::SetHpHud() {
    const Entity* self = entity.Get();
    if (!self) return;
    const float hp = self->curHp;
    if (hp > 0.f) {
        if (hp <= 35.f && !hasNotified35) {
            hasNotified35 = true;
            hasNotified70 = true;
            if (Operator* voice = Manager::GetOperator()) voice->Hull35Intact();
        } else if (hp <= 70.f && !hasNotified70) {
            hasNotified70 = true;
            if (Operator* voice = Manager::GetOperator()) voice->Hull70Intact();
        }
    }
    // The hull's lamps are only seen, and lit afresh from the clock every time.
    if (!IsDrawn()) return;
    const float thresholds[3] = {70.f, 35.f, 0.f};
    const glm::vec4 red(1.f, 0.f, 0.f, 1.f);
    const glm::vec4 black(0.f, 0.f, 0.f, 1.f);
    const auto now = static_cast<float>(engine::Clock::Time());
    for (size_t i = 0; i < hpHudMat.size(); ++i) {
        engine::Material* mat = hpHudMat[i].get();
        if (!mat) continue;
        const float p = engine::math::PingPong(now - 0.3f * static_cast<float>(i), 1.f);
        const bool isSound = i < 3 && hp > thresholds[i];
        mat->SetColor("_Color", engine::math::Lerp(isSound ? Manager::SciFiGreenCol() : red, black, p));
    }
}

void Tank::PlayMeleeHit(glm::vec3 point) {
    if (audHit.empty()) return;
    const int pick = engine::Random::Int(0, static_cast<int>(audHit.size()));
    engine::AudioSource* source = audHit[static_cast<size_t>(pick)].Get();
    const float pitch = engine::Random::Float(0.3f, 1.1f);
    if (!source) return;
    source->pitch = pitch;
    engine::Audio::PlayClipAtPoint(source->Clip(), point, source->volume, pitch);
}

// ---- Death ----

void Tank::OnDieEnter() {
    Entity* self = entity.Get();
    if (self) self->isAlive = false;
    if (engine::Object* fire = explosion.Get()) fire->SetActive(true);
    SpawnFromPool(Pool::MachineExplosion, self ? self->CenterPosition() : t->Position());
    if (Manager* m = Manager::m.Get())
        if (Radar* radar = m->radar.Get()) radar->Set(false);
    if (ThirdPersonCamera* camera = Camera()) camera->SetSplashShake(t->Position(), 50, 1);
    if (self && tankMatDestroy)
        for (const engine::Ref<engine::MeshRenderer>& r : self->render)
            if (engine::MeshRenderer* renderer = r.Get()) renderer->SetOnlySharedMaterial(tankMatDestroy);
    if (engine::AudioSource* motor = audEngine.Get()) motor->Stop();
    if (engine::AudioSource* motor = audTurret.Get()) motor->Stop();
    if (engine::AudioSource* boom = audDestroy.Get()) boom->Play();
    if (CanvasPlay* hud = Manager::GetCanvasPlay()) hud->Set(false);
    // "Endless" too: this screen is the only way on after the tank is lost (its retry or the
    // countdown back to the menu); without it the player would be left with a wreck and no controls.
    if (CanvasRetry* retry = Manager::GetCanvasRetry()) retry->Set(true);
    Manager::SetBlur(true);
}

} // namespace game
