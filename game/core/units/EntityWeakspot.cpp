/*
 * Lets a unit query its weak spots and pass splash damage on to them. Each Weakspot keeps its own
 * health and calls back into the unit once when it dies, and the unit then notes the time and
 * plays the sound.
 */
#include "game/core/units/Entity.h"

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "game/core/units/Weakspot.h"

namespace game {

bool Entity::HasWeakSpotAlive() const {
    for (const engine::Ref<Weakspot>& ws : weakSpot)
        if (ws && ws->IsAlive()) return true;
    return false;
}

Weakspot* Entity::GetRandomWeakspot() const {
    if (weakSpot.empty()) return nullptr;
    // The size is a valid bound only because the draw leaves out its upper end.
    const int i = engine::Random::Int(0, static_cast<int>(weakSpot.size()));
    // The pick may be dead or an empty reference, so the caller has to check it.
    return weakSpot[static_cast<size_t>(i)].Get();
}

void Entity::SetWeakspotInvincible(bool flag) {
    for (const engine::Ref<Weakspot>& ws : weakSpot)
        if (ws) ws->SetInvincible(flag);
}

void Entity::DamageWeakspots(glm::vec3 point, float damageDealt, float radius) {
    const Weakspot::OnWeakspotDamagedEnter onDead = [this](Weakspot* dead) { OnWeakspotDamagedEnter(dead); };
    for (size_t i = 0; i < weakSpot.size(); ++i) {
        Weakspot* ws = weakSpot[i].Get();
        if (!ws) continue;
        const glm::vec3 d = (ws->t ? ws->t->Position() : ws->GetNode().Position()) - point;
        // The squares are added, not the lengths: a radius of 3 and a size of 4 reach 5 units, not
        // 7.
        const float reachSq = radius * radius + static_cast<float>(ws->size) * static_cast<float>(ws->size);
        if (glm::dot(d, d) < reachSq) ws->Damage(onDead, damageDealt);
    }
}

void Entity::OnWeakspotDamagedEnter(Weakspot* weakspot) {
    damagedTime = static_cast<float>(engine::Clock::Time());
    engine::AudioSource* source = aud.Get();
    if (source && weakspot && !weakspot->clipDead.empty()) source->PlayOneShot(weakspot->clipDead);
}

} // namespace game
