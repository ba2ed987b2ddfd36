/*
 * Keeps the manager's entities, missiles and radar circles in vectors of slots, which are filled
 * and emptied here but not resized. The public methods pass their own vector and failure text to
 * two shared templates, AddTo and RemoveFrom, and return the success flag. Adding an entity or
 * missile also updates a reach, one past the highest slot filled so far. Entity changes raise the
 * Roster count so that watchers look again.
 */
#include "game/core/manager/Manager.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "game/core/manager/Roster.h"
#include "game/core/units/Entity.h"
#include "game/player/Missile.h"
#include "game/player/RadarCircle.h"

namespace game {

namespace {

std::string TextOf(const engine::Component* c) {
    return c ? c->ToString() : std::string("null");
}

bool HasFreeSlot(const auto& slots) {
    for (const auto& slot : slots)
        if (!slot) return true;
    return false;
}

// The three registries work alike: a duplicate or a full registry is refused with a log line, and the
// first free slot (empty, or its object gone) takes the newcomer.
// `reach`, when given, grows to one past the slot taken.
template <class T>
bool AddTo(std::vector<engine::Ref<T>>& slots, T* newcomer, std::string_view failText, size_t* reach = nullptr) {
    if (!newcomer || newcomer->IsDestroyed()) {
        engine::Log::Write(std::string(failText) + TextOf(newcomer));
        return false;
    }
    // The whole vector is searched for a duplicate before a free slot is taken, because removals
    // leave gaps: with slots [empty, A], adding A must be refused rather than put in slot 0.
    for (const engine::Ref<T>& slot : slots)
        if (T* held = slot.Get(); held == newcomer) {
            engine::Log::Write(TextOf(newcomer) + " already exists for " + TextOf(held));
            return false;
        }
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) {
            slots[i] = newcomer;
            // Taking slot 4 raises a reach of 3 to 5, while refilling slot 0 leaves it alone.
            // RemoveFrom does not lower it, so slots below the reach may be empty.
            if (reach) *reach = std::max(*reach, i + 1);
            return true;
        }
    engine::Log::Write(std::string(failText) + TextOf(newcomer));
    return false;
}

// A destroyed object cannot be found, so removing one logs the failure.
template <class T> bool RemoveFrom(std::vector<engine::Ref<T>>& slots, T* client, std::string_view failText) {
    // Testing held first keeps a null client from matching an empty slot.
    for (engine::Ref<T>& slot : slots)
        if (T* held = slot.Get(); held && held == client) {
            slot.Reset();
            return true;
        }
    engine::Log::Write(std::string(failText) + TextOf(client));
    return false;
}

} // namespace

bool Manager::CanAddEntity() const {
    return HasFreeSlot(entity);
}

bool Manager::AddEntity(Entity* newEntity) {
    // Raised before the outcome is known, so a refused call counts too and costs a watcher only a
    // needless look.
    ++Roster::changes;
    return AddTo(entity, newEntity, "Failed to add new entity - ", &entityReach);
}

bool Manager::RemoveEntity(Entity* client) {
    ++Roster::changes;
    return RemoveFrom(entity, client, "Failed to remove the entity - ");
}

bool Manager::AddMissile(Missile* newMissile) {
    return AddTo(missile, newMissile, "Failed to add new missile - ", &missileReach);
}

bool Manager::RemoveMissile(Missile* client) {
    return RemoveFrom(missile, client, "Failed to remove the missile - ");
}

bool Manager::CanAddRadarCircle() const {
    return HasFreeSlot(radarCircle);
}

bool Manager::AddRadarCircle(RadarCircle* newRadarCircle) {
    return AddTo(radarCircle, newRadarCircle, "Failed to add new radarCircle - ");
}

bool Manager::RemoveRadarCircle(RadarCircle* client) {
    return RemoveFrom(radarCircle, client, "Failed to remove the radarCircle - ");
}

bool Manager::HasDuplicatedRadarCircle(glm::vec3 pos) const {
    for (const engine::Ref<RadarCircle>& slot : radarCircle)
        if (const RadarCircle* ring = slot.Get()) {
            const glm::vec3 d = ring->worldPos - pos;
            // The squared distance is compared, which saves a root: 1e-10 squared means closer
            // than 0.00001 units.
            if (glm::dot(d, d) < 1e-10f) return true;
        }
    return false;
}

} // namespace game
