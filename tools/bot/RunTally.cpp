#include "tools/bot/RunTally.h"

#include <span>
#include <type_traits>
#include <utility>

#include "game/core/manager/Manager.h"
#include "game/core/manager/Roster.h"
#include "game/core/units/Entity.h"
#include "game/core/units/EntityClass.h"

namespace bot {

using game::DamageSource;
using game::Entity;

// The unit's own hooks, run after the tally has heard of the hit or the death. Their types tell a
// wrapped hook from one the game installed since.
struct HitProbe {
    RunTally* tally;
    uint32_t hook;
    void operator()(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage) const {
        // A copy of the hook kept past the run has nothing left to call.
        if (hook >= tally->hooked.size()) return;
        tally->OnHit(*tally->hooked[hook].key);
        if (const Entity::DamagedEffect& inner = tally->hooked[hook].hit) inner(point, normal, origin, isHeavyDamage);
    }
};

struct DeathProbe {
    RunTally* tally;
    uint32_t hook;
    void operator()() const {
        if (hook >= tally->hooked.size()) return;
        tally->OnDeath(*tally->hooked[hook].key);
        if (const Entity::OnDieEnter& inner = tally->hooked[hook].death) inner();
    }
};

// Held inside the unit's hook itself, with no heap block of their own.
static_assert(sizeof(HitProbe) <= 16 && std::is_trivially_copyable_v<HitProbe>);
static_assert(sizeof(DeathProbe) <= 16 && std::is_trivially_copyable_v<DeathProbe>);

namespace {

constexpr const char* kCauseNames[] = {"other", "gun", "missiles", "strike"};

// Units a long run makes: watches, hooks and addresses for that many are taken when the tally is.
constexpr size_t kKeptUnits = 1024;

size_t Slot(DamageSource source) {
    return static_cast<size_t>(source);
}

} // namespace

engine::BlockRecycler& RunTally::Blocks() {
    // Never destroyed, as the engine's own: a map node given back at exit still finds it.
    static engine::BlockRecycler& blocks = *new engine::BlockRecycler;
    return blocks;
}

RunTally::RunTally() {
    watches.reserve(kKeptUnits);
    spare.reserve(kKeptUnits);
    living.reserve(kKeptUnits);
    slotHint.reserve(kKeptUnits);
    hooked.reserve(kKeptUnits);
    watchOf.reserve(kKeptUnits);
    Blocks().Reserve(sizeof(decltype(watchOf)::value_type) + 2 * sizeof(void*), kKeptUnits);
    kinds.resize(static_cast<size_t>(game::EntityClass::Total));
    for (size_t i = 0; i < kinds.size(); ++i)
        kinds[i].name = std::string(game::EntityClassName(static_cast<game::EntityClass>(i)));
}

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
    const bool wrapsHit = !unit.damagedEffect.target<HitProbe>();
    // A unit without a death hook never dies through its hit points; the strike asks for one too.
    const bool wrapsDeath = unit.onDieEnter && !unit.onDieEnter.target<DeathProbe>();
    if (!wrapsHit && !wrapsDeath) return;
    const auto index = static_cast<uint32_t>(hooked.size());
    Hooked& h = hooked.emplace_back();
    h.unit = engine::Ref<Entity>(&unit);
    h.key = &unit;
    if (wrapsHit) {
        h.hit = std::move(unit.damagedEffect);
        unit.damagedEffect = HitProbe{this, index};
    }
    if (wrapsDeath) {
        h.death = std::move(unit.onDieEnter);
        unit.onDieEnter = DeathProbe{this, index};
    }
}

void RunTally::Unhook() {
    for (Hooked& h : hooked) {
        Entity* unit = h.unit.Get();
        if (!unit) continue;
        // The wrapper the unit holds now names the entry with its own hook.
        if (const HitProbe* probe = unit->damagedEffect.target<HitProbe>()) {
            Entity::DamagedEffect inner = std::move(hooked[probe->hook].hit);
            unit->damagedEffect = std::move(inner);
        }
        if (const DeathProbe* probe = unit->onDieEnter.target<DeathProbe>()) {
            Entity::OnDieEnter inner = std::move(hooked[probe->hook].death);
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
    const bool isUserGone = !user || user->IsDestroyed();
    const uint64_t roster = game::Roster::changes;
    const bool isAsSeen = hasLooked && roster == seenRoster && m == seenManager && user == seenUser &&
                          isUserGone == wasUserGone && slots.size() == seenSlots;
    hasLooked = true;
    seenRoster = roster;
    seenManager = m;
    seenUser = user;
    wasUserGone = isUserGone;
    seenSlots = slots.size();
    for (size_t i = 0; !isAsSeen && i < slots.size(); ++i) {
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
        if (kind >= kinds.size()) {
            kinds.resize(kind + 1);
            kinds[kind].name = std::string(game::EntityClassName(e->entityClass));
        }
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
