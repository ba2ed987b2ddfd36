/*
 * Drives a pooled rock that falls towards the tank and bursts. OnCreate builds the models once and
 * records the base size; OnActivate then sets up each new flight from that base. OnUpdate calls
 * the current state through processBehavior: Idle moves the rock until it hits something, Die lets
 * the debris play out, and Disappear hands the rock back to its pool. Each state is entered
 * through its own Enter method, which sets the pointer.
 */
#include "game/pirates/Asteroid.h"

#include <cassert>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/ScratchVector.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/core/util/DataRange.h"
#include "game/pirates/PirateCommon.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/player/TIManager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Asteroid, [](Asteroid& c, FieldReader& f) {
    f("entity", c.entity)("aud", c.aud)("wholeRand", c.wholeRand)("partRand", c.partRand);
    DataRange::Read(f, "sizeRand", c.sizeRand);
    f("customSize", c.customSize)("checkRayIn", c.checkRayIn)("checkRayTime", c.checkRayTime)("pool", c.pool);
    if (f.Failed()) return;
    // One index is drawn for both lists, so every whole rock needs its broken counterpart at the
    // same place.
    if (c.wholeRand.size() != c.partRand.size()) f.Fail("wholeRand and partRand must have the same length");
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(c.customSize > 0.f)) f.Fail("customSize must be above 0");
});

using engine::Random;

namespace {

const glm::vec3 kUp(0.f, 1.f, 0.f);

// A rock model made a child of the rock at its centre, turned as drawn.
engine::Object* PlaceModel(const engine::TemplateRef& model, engine::Node& parent, glm::vec3 rotation) {
    engine::Object* made = engine::Resources::Instantiate(model, parent.Position());
    if (!made) return nullptr;
    engine::Node& n = made->GetNode();
    n.SetParent(&parent, false);
    n.SetLocalPosition(glm::vec3(0.f));
    n.SetLocalRotation(engine::math::Euler(rotation));
    // The rock's own collider is the one that is hit: a model's collider would never be the unit's.
    assert(!made->GetComponentInChildren<engine::Collider>(true));
    return made;
}

} // namespace

void Asteroid::OnCreate() {
    if (!entity) entity = GetComponent<Entity>();
    if (!pool) pool = GetComponent<PoolDeactivateIn>();
    Entity* e = entity.Get();
    if (!e) return;
    t = e->t ? e->t : &GetNode();
    // The callback is stored on the entity, so it holds a Ref and checks it rather than keeping a
    // bare pointer to a rock that may be gone.
    const engine::Ref<Asteroid> self(this);
    e->onDieEnter = [self] {
        if (Asteroid* a = self.Get()) a->OnDieEnter();
    };
    Option::AddAudSF(aud);
    // Index and rotation are drawn once and used by both SetWhole and SetPart, so the debris
    // matches the rock it replaces and lies the same way.
    randIndex = Random::Int(0, static_cast<int>(wholeRand.size()));
    randRot = glm::vec3(Random::Int(0, 360), Random::Int(0, 360), Random::Int(0, 360));
    SetWhole();
    SetPart();
    GetOriginal();
    // Called after SetPart, which has by then given the entity its partParent.
    e->SetParts();
    TIManager::SetIndicator(e->indicator, e->center.Get(), TIOnscreenType::Normal, e);
}

void Asteroid::SetWhole() {
    // Covers an empty list, for which no index is valid; the rock then has no model of its own.
    if (randIndex >= static_cast<int>(wholeRand.size())) return;
    engine::Object* model = PlaceModel(wholeRand[static_cast<size_t>(randIndex)], *t, randRot);
    if (!model) return;
    // Every renderer of the chosen rock: hiding the rock hides all of it.
    engine::ScratchVector<engine::MeshRenderer*> found;
    model->GetComponentsInChildren<engine::MeshRenderer>(*found);
    entity->render.assign(found->begin(), found->end());
}

void Asteroid::SetPart() {
    if (randIndex >= static_cast<int>(partRand.size())) return;
    if (engine::Object* model = PlaceModel(partRand[static_cast<size_t>(randIndex)], *t, randRot))
        entity->partParent = &model->GetNode();
}

void Asteroid::GetOriginal() {
    // Taken once, with customSize already included, before any random size is applied.
    originalScale = t->LocalScale() * customSize;
    originalSize = entity->size * customSize;
}

void Asteroid::SetOriginal() {
    t->SetLocalScale(originalScale);
    entity->size = originalSize;
}

void Asteroid::SetSize() {
    // Going back to the base first keeps sizes from compounding over reuses. With a base scale of
    // 1.5, a draw of 4 gives 6, and a draw of 2 on the next flight gives 3 rather than 12.
    SetOriginal();
    const float s = static_cast<float>(Random::Int(sizeRand[0], sizeRand[1]));
    t->SetLocalScale(t->LocalScale() * s);
    entity->size *= s;
}

void Asteroid::OnActivate() {
    Init();
}

void Asteroid::Init() {
    Entity* e = entity.Get();
    if (!e) return;
    Entity* tank = pirate::TankUnit();
    e->target = tank;
    // If the entity refuses its pool set-up or the rock is destroyed during it, the rest of the
    // flight set-up is left out.
    if (!e->OnPoolInit() || IsDestroyed()) return;
    const glm::vec3 tankPos = pirate::RootOf(tank);
    const float d = glm::distance(t->Position(), tankPos);
    glm::vec3 p = t->Position();
    // Rocks that start further out also start higher: at a distance of 300 the height is 300 / 3 +
    // 200 = 300.
    p.y = d / 3.f + 200.f;
    t->SetPosition(p);
    e->SetRender(true);
    e->SetRenderExp(false);
    SetSize();
    // The aim is scattered in proportion to the distance measured before the lift: at 300 the
    // random amount lies between 12 and 20.
    const glm::vec3 aim = tankPos + Manager::GetRandomPos(Random::Float(d / 25.f, d / 15.f));
    const glm::vec3 toAim = aim - t->Position();
    const float len = glm::length(toAim);
    // An aim point almost on top of the rock has no usable direction; dividing by its length would
    // spoil the velocity, so it becomes zero.
    ballisticVel = len > Manager::kVectorEpsilon ? toAim / len * e->speed : glm::vec3(0.f);
    // The rock must face along its flight, because HasHitTrigger casts its ray along Forward.
    t->SetRotation(pirate::LookAlong(toAim, t->Rotation()));
    e->InitParts();
    OnIdleEnter();
}

void Asteroid::OnUpdate() {
    // The range check and the blip keep up with the falling rock, as with every other unit.
    if (Entity* e = entity.Get(); e && e->isAlive) e->CheckDistance(false);
    if (processBehavior) (this->*processBehavior)();
    // The state just run may have destroyed the rock or killed it, so both are checked again
    // before the indicator is touched.
    if (IsDestroyed()) return;
    if (Entity* e = entity.Get(); e && e->isAlive) e->UpdateIndicate();
}

bool Asteroid::HasHitTrigger() {
    if (pirate::Now() - checkRayTime < checkRayIn) return false;
    // The ray starts 2 units behind the centre and is 3 long, so it reaches 1 unit ahead and still
    // catches a surface the centre has just passed.
    rayHit = Manager::Raycast(t->Position() - t->Forward() * 2.f, t->Forward(), 3.f,
                              Manager::layerGround | Manager::layerObstacle);
    return static_cast<bool>(rayHit);
}

glm::vec3 Asteroid::TargetPosRevision(float magnitude) const {
    return Manager::GetVectorRotatedAlongY(glm::vec3(0.f, 0.f, 1.f), static_cast<float>(Random::Int(0, 360))) *
           magnitude;
}

void Asteroid::OnSetGroundEnter() {
    processBehavior = &Asteroid::SetGround;
    glm::vec3 p = t->Position();
    if (p.y < 0.f) {
        p.y = 0.f;
        t->SetPosition(p);
    }
    const Manager* mgr = Manager::m.Get();
    if (ThirdPersonCamera* camera = mgr ? mgr->thirdPersonCamera.Get() : nullptr)
        camera->SetSplashShake(pirate::RootOf(pirate::TankUnit()), 80, 1);
}

void Asteroid::SetGround() {}

void Asteroid::OnIdleEnter() {
    processBehavior = &Asteroid::Idle;
}

void Asteroid::Idle() {
    t->SetPosition(t->Position() + ballisticVel * engine::Clock::DeltaTime());
    // The height test ends the flight of a rock whose ray found nothing on its way down, or whose
    // ray check is not due yet.
    if (HasHitTrigger() || t->Position().y < 0.f) OnDieEnter();
}

void Asteroid::OnDieEnter() {
    // Reached both from an impact in Idle and from the entity's onDieEnter callback. Switching the
    // state first stops the fall from the next update on.
    processBehavior = &Asteroid::Die;
    Entity* e = entity.Get();
    e->OnDieInit();
    // The whole rock is hidden and the broken one shown in the same step, so neither a gap nor an
    // overlap is seen.
    e->SetRender(false);
    e->SetRenderExp(true);
    if (engine::AudioSource* a = aud.Get()) a->Play();
    dieTime = pirate::Now();
    pirate::Shake(2.f, 3.f);
    if (e->IsTargetAlive())
        e->SplashDamage(e->target.Get(), e->damage, static_cast<int>(e->range), t->Position(), true, nullptr);
}

void Asteroid::Die() {
    // The debris is kept for 10 seconds. The parts are still updated in the frame that ends the
    // wait, and Disappear first runs on the next update.
    if (pirate::Now() - dieTime > 10.f) OnDisappearEnter();
    entity->UpdateParts();
}

void Asteroid::OnDisappearEnter() {
    processBehavior = &Asteroid::Disappear;
}

void Asteroid::Disappear() {
    if (PoolDeactivateIn* p = pool.Get()) p->Deactivate();
}

} // namespace game
