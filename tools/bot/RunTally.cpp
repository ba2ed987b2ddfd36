#include "tools/bot/RunTally.h"

#include <span>
#include <utility>

#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/core/units/EntityClass.h"

namespace bot {

namespace {

using game::DamageSource;
using game::Entity;

// The unit's own hooks, run after the tally has heard of the hit or the death. Their types tell a
// wrapped hook from one the game installed since.
struct HitProbe {
    RunTally* tally;
    const Entity* unit;
    Entity::DamagedEffect inner;
    void operator()(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage) const {
        tally->OnHit(*unit);
        if (inner) inner(point, normal, origin, isHeavyDamage);
    }
};

struct DeathProbe {
    RunTally* tally;
    const Entity* unit;
    Entity::OnDieEnter inner;
    void operator()() const {
        tally->OnDeath(*unit);
        if (inner) inner();
    }
};

constexpr const char* kCauseNames[] = {"other", "gun", "missiles", "strike"};

size_t Slot(DamageSource source) {
    return static_cast<size_t>(source);
}

} // namespace

RunTally::Watch* RunTally::Find(const Entity& unit) {
    auto it = watchOf.find(&unit);
    if (it == watchOf.end()) return nullptr;
    Watch& w = watches[it->second];
    // A unit made where a destroyed one lay is another unit.
    if (w.unit.Get() != &unit) {
        // Taken out of the game without dying: not a kill. A watch still on the list of the living
        // is freed when that list is next gone through.
        w.unit.Reset();
        if (!w.isAlive) {
            w = Watch{};
            spare.push_back(it->second);
        }
        watchOf.erase(it);
        return nullptr;
    }
    return &w;
}

uint32_t RunTally::Add(Entity& unit) {
    uint32_t index = 0;
    if (spare.empty() && watches.size() >= 64 && (watches.size() & (watches.size() - 1)) == 0) Sweep();
    if (!spare.empty()) {
        index = spare.back();
        spare.pop_back();
    } else {
        index = static_cast<uint32_t>(watches.size());
        watches.emplace_back();
    }
    watches[index] = Watch{engine::Ref<Entity>(&unit), &unit};
    watchOf[&unit] = index;
    return index;
}

void RunTally::Sweep() {
    for (size_t i = 0; i < watches.size(); ++i) {
        Watch& w = watches[i];
        if (w.isAlive || !w.key || w.unit) continue;
        Free(static_cast<uint32_t>(i));
    }
}

void RunTally::Free(uint32_t index) {
    Watch& w = watches[index];
    if (auto it = watchOf.find(w.key); it != watchOf.end() && it->second == index) watchOf.erase(it);
    w = Watch{};
    spare.push_back(index);
}

void RunTally::Hook(Entity& unit) {
    bool isNew = false;
    if (!unit.damagedEffect.target<HitProbe>()) {
        unit.damagedEffect = HitProbe{this, &unit, std::move(unit.damagedEffect)};
        isNew = true;
    }
    // A unit without a death hook never dies through its hit points; the strike asks for one too.
    if (unit.onDieEnter && !unit.onDieEnter.target<DeathProbe>()) {
        unit.onDieEnter = DeathProbe{this, &unit, std::move(unit.onDieEnter)};
        isNew = true;
    }
    if (isNew) hooked.emplace_back(&unit);
}

void RunTally::Unhook() {
    for (const engine::Ref<Entity>& ref : hooked) {
        Entity* unit = ref.Get();
        if (!unit) continue;
        if (HitProbe* probe = unit->damagedEffect.target<HitProbe>()) {
            Entity::DamagedEffect inner = std::move(probe->inner);
            unit->damagedEffect = std::move(inner);
        }
        if (DeathProbe* probe = unit->onDieEnter.target<DeathProbe>()) {
            Entity::OnDieEnter inner = std::move(probe->inner);
            unit->onDieEnter = std::move(inner);
        }
    }
    hooked.clear();
    watches.clear();
    spare.clear();
    watchOf.clear();
    living.clear();
    slotHint.clear();
    isDone = true;
}

void RunTally::Look() {
    const game::Manager* m = game::Manager::m.Get();
    if (!m || isDone) return;
    const std::span<const engine::Ref<Entity>> slots = m->UsedEntitySlots();
    if (slotHint.size() < slots.size()) slotHint.resize(slots.size(), 0);
    const Entity* user = m->user.Get();
    for (size_t i = 0; i < slots.size(); ++i) {
        Entity* e = slots[i].Get();
        if (!e || !e->isAlive) continue;
        uint32_t index = 0;
        // The same handle as the slot's names the same unit without looking it up again.
        if (const uint32_t hint = slotHint[i];
            hint != 0 && (watches[hint - 1].unit == slots[i] || watches[hint - 1].unit.Get() == e)) {
            // Watched and alive at the last look: nothing new, enemy or not.
            if (watches[hint - 1].isAlive) continue;
            if (!game::Manager::IsTargetEnemy(e, user)) continue;
            index = hint - 1;
        } else {
            if (!game::Manager::IsTargetEnemy(e, user)) continue;
            const Watch* found = Find(*e);
            index = found ? static_cast<uint32_t>(found - watches.data()) : Add(*e);
            slotHint[i] = index + 1;
        }
        Watch& w = watches[index];
        if (w.isAlive) continue;
        // Come, or come again from its pool.
        w = Watch{engine::Ref<Entity>(e), e, true};
        living.push_back(index);
        const auto kind = static_cast<size_t>(e->entityClass);
        if (kind >= kinds.size()) kinds.resize(kind + 1);
        if (kinds[kind].name.empty()) kinds[kind].name = std::string(game::EntityClassName(e->entityClass));
        ++kinds[kind].spawned;
        Hook(*e);
    }
    size_t kept = 0;
    for (const uint32_t index : living) {
        Watch& w = watches[index];
        const Entity* e = w.unit.Get();
        // Taken out of the game without dying (a scene load): not a kill.
        if (!e) {
            Free(index);
            continue;
        }
        if (!e->isAlive) {
            w.isAlive = false;
            ++kinds[static_cast<size_t>(e->entityClass)].killed;
            ++killsBy[Slot(w.death)];
            continue;
        }
        living[kept++] = index;
    }
    living.resize(kept);
}

void RunTally::OnHit(const Entity& unit) {
    if (Watch* w = Find(unit)) w->lastHit = game::DamageSourceScope::Current();
}

void RunTally::OnDeath(const Entity& unit) {
    Watch* w = Find(unit);
    if (!w) return;
    DamageSource cause = game::DamageSourceScope::Current();
    // Outside any weapon's hit, a unit worn down to nothing, or one whose own state machine ends it
    // once its weak spots are gone, owes its death to what hit it last; a whole one blew itself up.
    if (cause == DamageSource::Other && (unit.curHp <= 0.f || unit.isInvincible)) cause = w->lastHit;
    w->death = cause;
}

int RunTally::Kills() const {
    int total = 0;
    for (int n : killsBy)
        total += n;
    return total;
}

std::vector<RunTally::Kind> RunTally::Kinds() const {
    std::vector<Kind> out;
    for (const Kind& k : kinds)
        if (k.spawned > 0) out.push_back(k);
    return out;
}

std::string RunTally::SeenLine() const {
    std::string line = "seen:";
    const std::vector<Kind> seen = Kinds();
    if (seen.empty()) return line + " none";
    for (size_t i = 0; i < seen.size(); ++i) {
        line += i == 0 ? " " : ", ";
        line += seen[i].name + " " + std::to_string(seen[i].spawned) + "/" + std::to_string(seen[i].killed);
    }
    return line;
}

std::string RunTally::KillsByLine() const {
    std::string line = "kills by:";
    const DamageSource order[] = {DamageSource::Gun, DamageSource::Missiles, DamageSource::Strike,
                                  DamageSource::Other};
    for (size_t i = 0; i < 4; ++i) {
        line += i == 0 ? " " : ", ";
        line += std::string(kCauseNames[Slot(order[i])]) + " " + std::to_string(killsBy[Slot(order[i])]);
    }
    return line;
}

} // namespace bot
