/*
 * Carries a combat unit from creation through spawn, damage and death. OnCreate gathers the
 * colliders, renderers and weak spots under the unit once; OnPoolInit then readies it for a spawn,
 * hands out its marker and radar blip and asks the Manager to register it. Damaged lowers the hit
 * points and leaves dying to the onDieEnter hook; OnDieInit is what ends the unit's life and takes
 * its registration, blip and colliders back. isAlive links these steps: Init sets it, OnDieInit
 * clears it, and Damaged reads it before calling the hook.
 */
#include "game/core/units/Entity.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/manager/Roster.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Weakspot.h"
#include "game/core/util/Drawn.h"
#include "game/player/Radar.h"
#include "game/player/TIEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Entity, [](Entity& c, FieldReader& f) {
    f("maxHp", c.maxHp)("curHp", c.curHp);
    f("faction", c.faction,
      {{"Military", Faction::Military}, {"Bug", Faction::Bug}, {"Pirate", Faction::Pirate}});
    f("entityClass", c.entityClass, kEntityClassNamesInData);
    f("isNeutral", c.isNeutral)("isInvincible", c.isInvincible)("canShoot", c.canShoot);
    f("smoothAlign", c.smoothAlign)("isClearToShoot", c.isClearToShoot);
    f("damage", c.damage)("range", c.range)("speed", c.speed);
    f("center", c.center)("size", c.size)("alignSpeed", c.alignSpeed);
    f("showInfoAlways", c.showInfoAlways)("defence", c.defence)("partParent", c.partParent);
});

namespace {

template <class T> void CollectInSubtree(const engine::Object& root, engine::ListVector<engine::Ref<T>>& out) {
    // Every unit made collects these: the search list keeps its memory for the next unit.
    engine::ScratchVector<T*> found;
    root.GetComponentsInChildren<T>(*found);
    // Assigning replaces what the list held, so collecting again leaves no duplicates.
    out.assign(found->begin(), found->end());
}

} // namespace

// The three lists must be filled before Init, which resets the weak spots and makes the unit
// invincible when it finds some. Here each weak spot's Init runs before its Set.
void Entity::OnCreate() {
    t = &GetNode();
    aud = GetComponent<engine::AudioSource>();

    CollectInSubtree(GetObject(), colliders);
    CollectInSubtree(GetObject(), render);
    CollectInSubtree(GetObject(), weakSpot);

    Init();
    Option::AddAudSF(aud);
    // IsTargetAlive asks for isGrounded as well as isAlive, so a unit that never climbs out of the
    // ground needs the flag from the start.
    if (!Manager::IsBug(this)) isGrounded = true;
    for (const engine::Ref<Weakspot>& ws : weakSpot)
        if (ws) ws->Set(this);
    Manager::SetSideNoticeInfoOnEntityClass(entityClass, showInfoAlways);
}

void Entity::Init() {
    isAlive = true;
    ++Roster::changes;
    // With maxHp 0 and curHp 120.5, maxHp becomes 120 and the next line sets curHp to 120. On
    // later calls maxHp is no longer 0, so a worn-down curHp is refilled from it and not taken as
    // the new maximum.
    if (maxHp == 0) maxHp = Manager::TruncateToInt(curHp);
    curHp = static_cast<float>(maxHp);
    for (const engine::Ref<Weakspot>& ws : weakSpot)
        if (ws) ws->Init();
    // Only ever raised here, so an isInvincible set in the template survives on a unit without
    // weak spots.
    if (!weakSpot.empty()) isInvincible = true;
}

bool Entity::OnPoolInit() {
    hasInitPool = true;
    Init();
    // Must follow Init: SetCollider leaves the colliders of dead weak spots off, and Init has just
    // reset them.
    SetCollider(true);
    if (TIEntity* marker = indicator.Get()) marker->Set(true);
    SetIndicate();
    UpdateIndicate();
    return AddEntity();
}

bool Entity::AddEntity() {
    Manager* mgr = Manager::m.Get();
    // Without a manager there is nothing to refuse the unit, so it counts as accepted and stays
    // unregistered.
    if (!mgr) return true;
    if (mgr->AddEntity(this)) return true;
    // The blip and the marker were handed out before the refusal; without this they would stay on
    // the radar and the screen for a unit that never lives.
    ReturnPresentation();
    engine::World::Destroy(&GetObject());
    return false;
}

void Entity::ReturnPresentation() {
    if (TIEntity* marker = indicator.Get()) marker->Set(false);
    if (indicate) {
        if (Manager* mgr = Manager::m.Get())
            if (Radar* r = mgr->radar.Get()) r->DeleteEnemy(indicate.Get());
        indicate.Reset();
    }
}

void Entity::SetIndicate() {
    // Both references are emptied first, so when there is no radar MoveIndicate finds no blip and
    // does nothing.
    indicate.Reset();
    inidicateChild.Reset();
    Manager* mgr = Manager::m.Get();
    Radar* r = mgr ? mgr->radar.Get() : nullptr;
    if (!r) return;
    engine::Node* blip = r->AddEnemy(t);
    indicate = blip;
    if (blip) inidicateChild = blip->GetChild(0);
}

void Entity::MoveIndicate() {
    engine::Node* blip = indicate.Get();
    if (!blip) return;
    const float dt = engine::Clock::DeltaTime();
    if (Manager* mgr = Manager::m.Get())
        if (Radar* r = mgr->radar.Get()) {
            const glm::vec3 p = blip->Position();
            // Closes a share of the remaining gap each frame: at 0.02 s the share is 0.3, so a gap
            // of 10 shrinks to 7, then to 4.9.
            blip->SetPosition(p + (r->ToIndicatePos(t->Position()) - p) * dt * 15.f);
        }
    if (engine::Node* child = inidicateChild.Get())
        child->RotateAround(child->Position(), glm::vec3(0.f, 1.f, 0.f), 100.f * dt);
}

void Entity::Damaged(Entity* /*dealer*/, float damageTaken, glm::vec3 point, glm::vec3 normal,
                     glm::vec3 origin, bool isHeavyDamage) {
    if (Manager* mgr = Manager::m.Get(); mgr && mgr->hasEnded) return;
    // Runs before the hit points change, so the effect also plays for a hit that defence absorbs
    // or an invincible body takes.
    if (damagedEffect) damagedEffect(point, normal, origin, isHeavyDamage);
    // A hit of 40 against a defence of 25 takes 30.
    float taken = damageTaken - damageTaken * defence / 100.f;
    // A defence above 100 would make the result negative and heal the unit. Written as a negated
    // test, it also turns NaN into 0.
    if (!(taken > 0.f)) taken = 0.f;
    curHp = std::max(curHp - taken, 0.f);
    // An invincible body can sit at 0 hit points without dying. isAlive is not cleared here; that
    // waits for OnDieInit.
    if (isAlive && curHp <= 0.f && !isInvincible && onDieEnter) onDieEnter();
}

void Entity::SplashDamage(Entity* primary, float splashDamage, int radius, glm::vec3 point,
                          bool isHeavyDamage, Entity* ignore) {
    // The primary target may have gone during the flight: then there is no faction to compare and no
    // weak spot to reach, but the splash still lands.
    const engine::Ref<Entity> primaryRef(primary && !primary->IsDestroyed() ? primary : nullptr);
    // A primary target of the unit's own faction cancels the area damage, but its weak spots are
    // still reached below.
    const bool sameSide = primaryRef && primaryRef->faction == faction;
    Manager* mgr = Manager::m.Get();
    if (!sameSide && mgr) {
        const float reachSq = static_cast<float>(radius) * static_cast<float>(radius);
        // By slot index: a death hook may empty or fill slots while the scan is under way (filling
        // one moves the used slots' end along).
        for (size_t i = 0; i < mgr->entityReach; ++i) {
            Entity* e = mgr->entity[i].Get();
            if (!e || e == this || e == ignore) continue;
            if (!Manager::IsTargetEnemy(e, this)) continue;
            const glm::vec3 d = e->CenterPosition() - point;
            // Compares squares to avoid a root: with radius 5, a centre 3 away gives 9 < 25 and is
            // hit, while one exactly 5 away is not.
            if (!(glm::dot(d, d) < reachSq)) continue;
            // The splash has no surface or muzzle to report, so the effect hook receives a zero
            // normal and origin.
            e->Damaged(this, splashDamage, point, glm::vec3(0.f), glm::vec3(0.f), isHeavyDamage);
        }
    }
    // The reference is resolved again because a death hook in the scan may have removed the
    // primary target.
    if (Entity* p = primaryRef.Get()) p->DamageWeakspots(point, splashDamage, static_cast<float>(radius));
}

void Entity::OnDieInit() {
    // Cleared first, so a hit arriving during the rest of the teardown cannot call onDieEnter
    // again.
    isAlive = false;
    hasInitPool = false;
    SetCollider(false);
    if (TIEntity* marker = indicator.Get()) marker->Set(false);
    if (engine::AudioSource* source = aud.Get()) source->Stop();
    if (indicate) {
        if (Manager* mgr = Manager::m.Get())
            if (Radar* r = mgr->radar.Get()) r->DeleteEnemy(indicate.Get());
        indicate.Reset();
    }
    if (Manager* mgr = Manager::m.Get()) {
        mgr->RemoveEntity(this);
        mgr->OnEntityDied(entityClass, Manager::IsTargetEnemy(this, mgr->user.Get()));
    }
}

bool Entity::IsTargetAlive() const {
    const Entity* e = target.Get();
    // A living target that is not grounded, such as a creature still climbing out, counts as not
    // alive here.
    return e && e->isGrounded && e->isAlive;
}

// ---- Presentation ----

void Entity::SetCollider(bool flag) {
    for (const engine::Ref<engine::Collider>& c : colliders)
        if (c) c->SetEnabled(flag);
    if (!flag) return;
    // The body's colliders include those of its weak spots; a destroyed weak spot must not become a
    // hittable part again when the body's are switched back on.
    for (const engine::Ref<Weakspot>& ws : weakSpot)
        if (ws && !ws->IsAlive()) ws->SetCollider(false);
}

void Entity::SetRender(bool flag) {
    for (const engine::Ref<engine::MeshRenderer>& r : render)
        if (r) r->SetEnabled(flag);
}

void Entity::SetRenderExp(bool flag) {
    for (const engine::Ref<engine::MeshRenderer>& r : renderExp)
        if (r) r->SetEnabled(flag);
}

bool Entity::IsColliderSame(const engine::Collider* collider) const {
    // An emptied reference in the list also yields null, so without this test a null collider
    // could match it.
    if (!collider) return false;
    return std::any_of(colliders.begin(), colliders.end(),
                       [collider](const engine::Ref<engine::Collider>& c) { return c.Get() == collider; });
}

void Entity::Play(engine::AudioClip* clip) {
    if (engine::AudioSource* source = aud.Get()) Play(source, clip);
}

void Entity::Play(engine::AudioSource* emitter, engine::AudioClip* clip) {
    if (!emitter) return;
    // The emitter is shared between sounds, so a pitch set for an earlier one is undone before
    // this clip plays.
    emitter->pitch = 1.f;
    emitter->PlayOneShot(clip);
}

void Entity::PlayAnim(engine::ClipPlayer* player, std::string_view clip, float clipSpeed) {
    if (!player) return;
    player->SetSpeed(clip, clipSpeed);
    player->Play(clip);
}

} // namespace game
