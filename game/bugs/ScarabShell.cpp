/*
 * Flies a scarab's lobbed shell and the faster trail that previews its arc. OnCreate ties the
 * shell to its entity; Init, run for each shot, resets the flight, finds the launch velocity and
 * passes the same aim and pull to a new ShellTrajectory. OnUpdate then calls the state in
 * processBehavior: Idle flies until a hit, Die waits after the burst, Disappear hands the shell to
 * its PoolDeactivateIn. Both classes move through FlightStep, which leaves the launch velocity
 * constant and adds up the fall separately.
 */
#include "game/bugs/ScarabShell.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/TrailRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/bugs/BugCommon.h"
#include "game/core/units/PivotPose.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/pools/TemplatePool.h"
#include "game/core/settings/Option.h"
#include "game/player/TIManager.h"

namespace game {

using bug::Now;

namespace {

const glm::vec3 kForward(0.f, 0.f, 1.f);

// The falling part of a lob, shared by the shell and its preview: the pull builds up, the body
// drops by it and turns its nose along the way it moved.
// The frame's flight and fall are taken on one pose of the body and written to it once.
void FlightStep(engine::Node& node, glm::vec3 velocity, float gravityPow, float& gravity, glm::vec3& lastPos) {
    const float dt = engine::Clock::DeltaTime();
    PivotPose pose(node);
    pose.SetPosition(pose.Position() + velocity * dt);
    // The pull grows before it is applied: with gravityPow 10 and frames of 0.1 s, gravity becomes
    // 1 and then 2, so the body drops 0.1 and then 0.2.
    gravity += gravityPow * dt;
    pose.SetPosition(pose.Position() - bug::kUp * gravity * dt);
    const glm::vec3 moved = pose.Position() - lastPos;
    if (glm::dot(moved, moved) > 0.f) pose.LookAt(pose.Position() + moved);
    lastPos = pose.Position();
    pose.Write();
}

// Whether the hit test may run: nothing sets the time of the last test, so a delay of 0 tests
// every frame.
bool IsRayDue(float checkRayTime, float checkRayIn) {
    return !(Now() - checkRayTime < checkRayIn);
}

} // namespace

IRONHULL_REGISTER_COMPONENT(ScarabShell, [](ScarabShell& c, FieldReader& f) { ScarabShell::ReadFields(c, f); });
IRONHULL_REGISTER_COMPONENT(ShellTrajectory,
                            [](ShellTrajectory& c, FieldReader& f) { ShellTrajectory::ReadFields(c, f); });

void ScarabShell::ReadFields(ScarabShell& c, engine::FieldReader& f) {
    f("entity", c.entity)("aud", c.aud)("speed", c.speed)("checkRayIn", c.checkRayIn)("pool", c.pool);
    if (f.Failed()) return;
    // Written as a negation so that NaN is refused too.
    if (!(c.speed > 0.f)) f.Fail("speed must be above 0");
    else if (c.checkRayIn < 0.f) f.Fail("checkRayIn must not be below 0");
}

void ScarabShell::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    t = e && e->t ? e->t : &GetNode();
    if (!e) return;
    // The entity's death leads through this hook to the same burst as a hit in flight. The Ref is
    // checked at the call, so a hook that outlives the component does nothing.
    e->onDieEnter = [self = engine::Ref<ScarabShell>(this)] {
        if (ScarabShell* s = self.Get()) s->OnDieEnter();
    };
    Option::AddAudSF(aud);
    e->SetParts();
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

void ScarabShell::OnUpdate() {
    Entity* e = entity.Get();
    if (!e) return;
    if (e->isAlive) e->CheckDistance(true);
    if (processBehavior) (this->*processBehavior)();
}

glm::vec3 ScarabShell::TargetPosRevision(float distance) const {
    // The sign puts the offset on either side of the target: at distance 50 it lies between -5 and
    // 5 along the drawn direction.
    const float m = engine::Random::Float(-distance / 10.f, distance / 10.f);
    return Manager::GetVectorRotatedAlongY(kForward, static_cast<float>(engine::Random::Int(0, 360))) * m;
}

void ScarabShell::Init(Entity* firedBy) {
    Entity* e = entity.Get();
    if (!e) return;
    client = firedBy;
    if (!e->OnPoolInit() || IsDestroyed()) return;
    // A reused shell still holds its last flight: an old lastPos would turn the nose along the
    // jump to the muzzle, and leftover gravity would make it drop at once.
    lastPos = initialPos = t->Position();
    gravity = 0.f;
    e->SetRender(true);
    e->SetRenderExp(false);
    // BallisticVel and FlightStep must get the same pull, or the shell would miss its aim. World
    // gravity of 9.81 and a speed of 2 give 19.62.
    gravityPow = glm::length(engine::Physics::Gravity()) * speed;
    Entity* target = firedBy ? firedBy->target.Get() : nullptr;
    e->SetTarget(target);
    // A shell fired after its scarab lost the target has nowhere to go: it drops from the muzzle.
    glm::vec3 aim = t->Position();
    ballisticVel = glm::vec3(0.f);
    if (target) {
        const glm::vec3 at = bug::PositionOf(target);
        aim = at + TargetPosRevision(glm::distance(at, t->Position()));
        ballisticVel = e->BallisticVel(aim, 35.f, gravityPow);
    }
    // This is only the starting pose; the first FlightStep that moves the shell turns it along its
    // path. A zero velocity gives no direction to look in.
    if (glm::dot(ballisticVel, ballisticVel) > 0.f)
        t->LookAt(t->Position() + Manager::GetVectorRotatedAround(ballisticVel, -35.f, t->Right()) * 1000.f);
    e->InitParts();
    processBehavior = &ScarabShell::Idle;

    PoolManager* pools = Manager::GetPool();
    std::shared_ptr<const engine::Template> preview = pools ? pools->shellTrajectory.GetObject() : nullptr;
    if (!preview) return;
    engine::Object* o = engine::Resources::Instantiate(*preview, t->Position(), glm::quat(1.f, 0.f, 0.f, 0.f));
    ShellTrajectory* trail = Manager::ComponentOf<ShellTrajectory>(o);
    trajectory = trail;
    if (trail) trail->Init(e, aim, 35.f, gravityPow);
}


bool ScarabShell::HasHitTrigger() {
    if (!IsRayDue(checkRayTime, checkRayIn)) return false;
    const Entity* firer = client.Get();
    const LayerMask mask = Manager::GetEnemyLayer(firer) | Manager::layerObstacle | Manager::layerGround;
    // The ray runs from 2 units behind the shell to 1 ahead, so it also catches a surface the nose
    // has just passed. It follows the heading FlightStep set this frame.
    rayHit = Manager::Raycast(t->Position() - t->Forward() * 2.f, t->Forward(), 3.f, mask);
    return static_cast<bool>(rayHit);
}

void ScarabShell::Idle() {
    FlightStep(*t, ballisticVel, gravityPow, gravity, lastPos);
    // Dropping below height 0 ends the flight even when the ray found nothing. Only this path
    // shakes the camera; a death through the entity's hook does not.
    if (HasHitTrigger() || t->Position().y < 0.f) {
        if (ThirdPersonCamera* camera = bug::Camera()) camera->SetShake(2.f, 3.f);
        OnDieEnter();
    }
}

void ScarabShell::OnDieEnter() {
    processBehavior = &ScarabShell::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    e->SetRender(false);
    e->SetRenderExp(true);
    if (engine::AudioSource* source = aud.Get()) source->Play();
    dieTime = Now();
    const glm::vec3 at = t->Position();
    if (PoolManager* pools = Manager::GetPool())
        pools->Get(Pool::BomberExplosion).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
    if (ShellTrajectory* trail = trajectory.Get()) trail->OnDestroyEnter();
    trajectory = nullptr;
    // The scarab may be gone by now; then, as without a live target, nothing is hurt.
    Entity* firer = client.Get();
    // The target is the one the scarab has now, which may differ from the one at launch. The cast
    // cuts the range to whole units: 7.9 becomes 7.
    if (firer && firer->IsTargetAlive())
        e->SplashDamage(firer->target.Get(), e->damage, static_cast<int>(e->range), at, true, nullptr);
}

void ScarabShell::Die() {
    entity->UpdateParts();
    // The parts keep updating for ten seconds after the burst: a shell that burst at 100 s leaves
    // this state just after 110 s.
    if (Now() - dieTime > 10.f) OnDisappearEnter();
}

void ScarabShell::OnDisappearEnter() {
    processBehavior = &ScarabShell::Disappear;
    disappearTime = Now();
}

void ScarabShell::Disappear() {
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
}

// ---- The preview ----

void ShellTrajectory::ReadFields(ShellTrajectory& c, engine::FieldReader& f) {
    f("render", c.render)("speed", c.speed)("checkRayIn", c.checkRayIn);
    if (f.Failed()) return;
    if (c.speed <= 0) f.Fail("speed must be above 0");
    else if (c.checkRayIn < 0.f) f.Fail("checkRayIn must not be below 0");
}

void ShellTrajectory::OnCreate() {
    t = &GetNode();
    if (!render) render = GetComponent<engine::TrailRenderer>();
}

void ShellTrajectory::OnUpdate() {
    if (processBehavior) (this->*processBehavior)();
}

void ShellTrajectory::Init(Entity* shell, glm::vec3 targetPos, float angleUpward, float newGravityPow) {
    client = shell;
    gravity = 0.f;
    // At a fixed angle the launch speed grows with the square root of the pull: 9 times the pull
    // makes the trail 3 times as fast, landing in a third of the time.
    gravityPow = static_cast<float>(speed) * newGravityPow;
    lastPos = t->Position();
    // Launched from the same point under a stronger pull, it flies the same arc, faster.
    if (shell) ballisticVel = shell->BallisticVel(targetPos, angleUpward, gravityPow);
    if (engine::TrailRenderer* trail = render.Get()) trail->SetEnabled(true);
    processBehavior = &ShellTrajectory::Idle;
}

void ShellTrajectory::OnDestroyEnter() {
    engine::World::Destroy(&GetObject());
}


bool ShellTrajectory::HasHitTrigger() {
    if (!IsRayDue(checkRayTime, checkRayIn)) return false;
    // Only the ground counts here, so the preview passes through creatures and obstacles that
    // would burst the shell.
    rayHit = Manager::Raycast(t->Position() - t->Forward() * 3.f, t->Forward(), 2.f, Manager::layerGround);
    return static_cast<bool>(rayHit);
}

void ShellTrajectory::Idle() {
    FlightStep(*t, ballisticVel, gravityPow, gravity, lastPos);
    if (HasHitTrigger() || t->Position().y < 0.f) processBehavior = &ShellTrajectory::Die;
}

// It stops where it landed; its trail stays until the shell bursts.
void ShellTrajectory::Die() {}

} // namespace game
