/*
 * Picks targets and incoming missiles for a unit by scanning the manager's slot arrays, and
 * creates radar rings and anti-missile turrets. Two layers do the picking: the eligibility tests
 * decide whether a slot counts for a given client, and the searches choose among those that pass,
 * by distance, by cone or by a starting index. The searches change nothing and return null when no
 * slot qualifies. The creating functions hand each new object its settings through Init and skip a
 * template that yields no component.
 */
#include "game/core/manager/Manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/resources/Resources.h"
#include "game/core/units/Entity.h"
#include "game/player/AntiMissile.h"
#include "game/player/Missile.h"
#include "game/player/RadarCircle.h"

namespace game {

namespace {

// Squared distance orders candidates just as the true one does and saves the square root: an
// offset of (3, 0, 4) gives 25 rather than 5.
float DistanceSq(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

glm::vec3 RootOf(const Entity* e) {
    return e->t->Position();
}

} // namespace

// ---- Faction tests and masks ----

bool Manager::IsBug(const Entity* client) {
    return client && client->faction == Faction::Bug;
}

LayerMask Manager::GetEnemyLayer(const Entity* client) {
    // A null client is switched on as -1 to miss the three faction cases and get the ground mask,
    // so no caller has to test for null first.
    switch (client ? client->faction : static_cast<Faction>(-1)) {
    case Faction::Military:
        return layerBug | layerPirate;
    case Faction::Bug:
        return layerMilitary | layerPirate;
    case Faction::Pirate:
        return layerMilitary | layerBug;
    }
    return layerGround;
}

// ---- Eligibility ----

bool Manager::IsTargetEligibleAll(int slot, const Entity* client) const {
    if (slot < 0 || slot >= static_cast<int>(entity.size())) return false;
    const Entity* e = entity[static_cast<size_t>(slot)].Get();
    // The client is tested for null before its faction is read. Units of the client's own faction,
    // neutral ones and dead ones all fail.
    return e && !e->isNeutral && e->isAlive && e != client && client && e->faction != client->faction;
}

bool Manager::IsTargetEligible(int slot, const Entity* client) const {
    // The call on the left must come first: it proves that the slot is in range and filled, which
    // the direct access on the right relies on.
    return IsTargetEligibleAll(slot, client) && entity[static_cast<size_t>(slot)]->isGrounded;
}

bool Manager::IsMissileEligible(int slot, const Entity* client) const {
    if (slot < 0 || slot >= static_cast<int>(missile.size())) return false;
    const Missile* mi = missile[static_cast<size_t>(slot)].Get();
    // Counts only a live missile fired by someone else, aimed at this very client and not yet
    // locked on.
    return mi && mi->isAlive && mi->client.Get() != client && client && mi->target.Get() == client &&
           !mi->isBeingLockedOn;
}

// ---- Targeting ----
// Every query is a scan from slot 0 up; a candidate replaces the best only when strictly nearer, so
// equal distances keep the lower slot.

Entity* Manager::GetNearTarget(const Entity* client) const {
    if (!client) return nullptr;
    const glm::vec3 from = RootOf(client);
    Entity* best = nullptr;
    float bestDist = 0.f;
    for (int i = 0; i < static_cast<int>(UsedEntitySlots().size()); ++i) {
        if (!IsTargetEligible(i, client)) continue;
        Entity* e = entity[static_cast<size_t>(i)].Get();
        const float d = DistanceSq(from, RootOf(e));
        // bestDist means nothing until best is set, hence the first test. With squared distances
        // 25, 9 and 9 in slots 0 to 2, slot 1 wins.
        if (!best || bestDist > d) {
            best = e;
            bestDist = d;
        }
    }
    return best;
}

namespace {

// Over the used slots only: those above them have never held a unit.
template <class Eligible>
Entity* NearestInCone(std::span<const engine::Ref<Entity>> slots, const Entity* client, glm::vec3 direction,
                      int angle, bool flat, Eligible eligible) {
    // The eligibility callback gets a bare index and looks it up in the manager's own array, so
    // slots must start at that array's slot 0.
    if (!client) return nullptr;
    const glm::vec3 from = RootOf(client);
    Entity* best = nullptr;
    float bestDist = 0.f;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        if (!eligible(i)) continue;
        Entity* e = slots[static_cast<size_t>(i)].Get();
        // The cone is asked only of a unit that would be the nearest so far.
        const float d = DistanceSq(from, RootOf(e));
        if (best && !(bestDist > d)) continue;
        // Nearness is measured to the unit's root, but the cone is tested against its centre.
        glm::vec3 toCenter = e->CenterPosition() - from;
        // Only the offset loses its height; direction is used as passed, and the distance above
        // still includes height.
        if (flat) toCenter.y = 0.f;
        // The angle is measured from the cone's axis, so 30 spans 60 degrees in all, and a unit at
        // exactly 30 is left out. An offset of zero length, such as a unit straight overhead when
        // flat, measures as 90 degrees.
        if (!(Manager::UnsignedAngle(direction, toCenter) < static_cast<float>(angle))) continue;
        best = e;
        bestDist = d;
    }
    return best;
}

} // namespace

Entity* Manager::GetNearTargetFront(const Entity* client, glm::vec3 direction, int angle) const {
    return NearestInCone(UsedEntitySlots(), client, direction, angle, false,
                         [&](int i) { return IsTargetEligible(i, client); });
}

// Unlike GetNearTargetFront, this also accepts units that are not grounded, and it ignores height
// in the cone test.
Entity* Manager::GetNearTargetFrontAll(const Entity* client, glm::vec3 direction, int angle) const {
    return NearestInCone(UsedEntitySlots(), client, direction, angle, true,
                         [&](int i) { return IsTargetEligibleAll(i, client); });
}

Entity* Manager::GetRandomTarget(const Entity* client, int index) const {
    const int last = static_cast<int>(entity.size()) - 1;
    if (last < 0) return nullptr;
    // Nothing random happens here: the caller supplies the starting index, and one beyond either
    // end is pulled back to it. With 10 slots and index 4, slots 4 to 9 are tried first, then 4
    // down to 0.
    index = std::clamp(index, 0, last);
    for (int i = index; i <= last; ++i)
        if (IsTargetEligible(i, client)) return entity[static_cast<size_t>(i)].Get();
    for (int i = index; i >= 0; --i)
        if (IsTargetEligible(i, client)) return entity[static_cast<size_t>(i)].Get();
    return nullptr;
}

Entity* Manager::GetRandomTargetExceptFrom(const Entity* client, const Entity* exceptFrom) const {
    const int count = static_cast<int>(entity.size());
    if (exceptFrom && !exceptFrom->IsDestroyed()) {
        int held = -1;
        for (int i = 0; i < count; ++i)
            if (entity[static_cast<size_t>(i)].Get() == exceptFrom) held = i;
        // The search goes on from the slot after the held one, so repeated calls step through the
        // enemies. It starts at 0 when exceptFrom is in no slot or in the last one.
        const int start = (held < 0 || held == count - 1) ? 0 : held + 1;
        for (int i = start; i < count; ++i)
            if (IsTargetEligible(i, client)) return entity[static_cast<size_t>(i)].Get();
    }
    // Reached when no later slot qualifies or there is no unit to step from. This pick does not
    // exclude exceptFrom, so a lone remaining enemy can be returned again.
    return GetRandomTarget(client, engine::Random::Int(0, aliveEnemyCount));
}

Missile* Manager::GetNearMissile(const Entity* client) const {
    if (!client) return nullptr;
    const glm::vec3 from = RootOf(client);
    Missile* best = nullptr;
    float bestDist = 0.f;
    for (int i = 0; i < static_cast<int>(missileReach); ++i) {
        // Most of the slots are empty, never filled or given back: no handle there to look up.
        if (!missile[static_cast<size_t>(i)].GetHandle().generation) continue;
        if (!IsMissileEligible(i, client)) continue;
        Missile* mi = missile[static_cast<size_t>(i)].Get();
        // A missile without t is measured from its node instead.
        const float d = DistanceSq(from, mi->t ? mi->t->Position() : mi->GetNode().Position());
        if (!best || bestDist > d) {
            best = mi;
            bestDist = d;
        }
    }
    return best;
}

// ---- Objects that register themselves ----

void Manager::SetRadarCircle(glm::vec4 color, glm::vec3 pos, float size, float speed, int count, float alpha,
                             Entity* entity, bool destroyIfNoEntity) {
    // A ring is dropped if the manager already reports one at this position; with no manager there
    // is nothing to compare against and the ring is made.
    if (Manager* mgr = m.Get(); mgr && mgr->HasDuplicatedRadarCircle(pos)) return;
    if (RadarCircle* ring = ComponentOf<RadarCircle>(engine::Resources::Instantiate("Radar Circle")))
        ring->Init(color, pos, size, speed, count, alpha, entity, destroyIfNoEntity);
}

void Manager::SetNotableEnemyRadarCircle(Entity* unit) {
    if (!unit || unit->IsDestroyed()) return;
    // The ring is tied to the unit, and the final true asks for its removal once that unit is
    // gone.
    SetRadarCircle(glm::vec4(1.f, 0.f, 0.f, 1.f), unit->t->Position(), 0.5f, 3.5f, 0, 0.75f, unit, true);
}

void Manager::SetAntiMissile(Entity* client, engine::Node* holder, int range, float interval, int count) {
    // Each turret gets the same client, holder, range and interval; a count of zero or less
    // creates none.
    for (int i = 0; i < count; ++i)
        if (AntiMissile* turret = ComponentOf<AntiMissile>(engine::Resources::Instantiate("Anti Missile")))
            turret->Init(client, holder, static_cast<float>(range), interval);
}

} // namespace game
