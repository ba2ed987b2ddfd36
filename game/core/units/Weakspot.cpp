/*
 * Runs the life of one weak spot: Set ties it to its unit and indicator, Init makes it whole, and
 * Damage wears it down until OnDieEnter switches off its marker, collider and mesh.
 */
#include "game/core/units/Weakspot.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/units/Entity.h"
#include "game/player/TIEntity.h"
#include "game/player/TIManager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Weakspot, [](Weakspot& c, FieldReader& f) {
    f("render", c.render)("hp", c.hp)("size", c.size)("clipDead", c.clipDead)("maxHp", c.maxHp);
});

void Weakspot::OnCreate() {
    MainCollider();
}

engine::Collider* Weakspot::MainCollider() {
    // The flag also remembers a failed search, so a node without a collider is searched only once.
    if (!hasLookedUpCollider) {
        hasLookedUpCollider = true;
        mainCollider = GetComponent<engine::Collider>();
    }
    return mainCollider.Get();
}

void Weakspot::Set(Entity* owner) {
    client = owner;
    t = &GetNode();
    // Comes before Init, which switches the marker on.
    TIManager::SetIndicator(indicator, t, TIOnscreenType::Normal, owner);
    Init();
}

void Weakspot::Init() {
    isDead = false;
    // An hp of 120.7 gives a maxHp of 120; later calls find it set and refill to the same value.
    if (maxHp == 0.f) maxHp = std::trunc(hp);
    hp = maxHp;
    isInvincible = false;
    SetCollider(true);
    if (TIEntity* marker = indicator.Get()) marker->Set(true);
}

void Weakspot::SetInvincible(bool flag) {
    isInvincible = flag;
}

void Weakspot::SetCollider(bool flag) {
    if (engine::Collider* c = MainCollider()) c->SetEnabled(flag);
}

void Weakspot::Damage(const OnWeakspotDamagedEnter& callback, float damage) {
    if (isInvincible) return;
    // Taken before the hit, so further damage to a dead spot cannot repeat the death or the
    // callback.
    const bool wasDead = isDead;
    hp -= damage;
    if (!wasDead && hp <= 0.f) {
        OnDieEnter();
        if (callback) callback(this);
    }
}

void Weakspot::OnDieEnter() {
    isDead = true;
    if (TIEntity* marker = indicator.Get()) marker->Set(false);
    SetCollider(false);
    if (engine::MeshRenderer* r = render.Get()) r->SetEnabled(false);
}

} // namespace game
