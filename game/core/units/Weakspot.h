#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Names.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
class Node;
}

namespace game {

class Entity;
class TIEntity;

// A damageable part of a large unit, on a child node of its model. While a unit has weak spots its
// body cannot die; its own state machine ends it once none is left. Weak spots take damage only from
// splash damage aimed at their unit.
class Weakspot : public engine::Component {
public:
    // Called once, when the weak spot dies.
    using OnWeakspotDamagedEnter = std::function<void(Weakspot* weakspot)>;

    void OnCreate() override;

    void Set(Entity* owner);
    void Init();
    void SetInvincible(bool flag);
    void SetCollider(bool flag);
    bool IsAlive() const { return !isDead; }
    // The full damage, without the unit's defence; a dead weak spot goes on losing hp to no effect.
    void Damage(const OnWeakspotDamagedEnter& callback, float damage);
    void OnDieEnter();

    // ---- Fields, in declared order ----
    // Its own node; missiles aim at it.
    engine::Node* t = nullptr;
    bool isInvincible = false;
    engine::Ref<TIEntity> indicator;
    engine::Ref<Entity> client;
    // Hidden when the weak spot dies.
    engine::Ref<engine::MeshRenderer> render;
    bool isDead = false;
    float hp = 0.f;
    // Widens the splash radius that reaches this weak spot.
    int size = 0;
    // Played on the unit's emitter when the weak spot dies; kept, so that a unit made in play names it
    // without a heap call.
    engine::KeptText clipDead;
    // 0 in the template means "the integer part of hp".
    float maxHp = 0.f;
    engine::Ref<engine::Collider> mainCollider;

private:
    // The unit's creation reaches its weak spots before their own creation has run.
    engine::Collider* MainCollider();
    bool hasLookedUpCollider = false;
};

} // namespace game
