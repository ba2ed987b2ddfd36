#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "game/core/units/DamageSource.h"
#include "game/core/units/Entity.h"

namespace game {
class Manager;
}

namespace bot {

// What a run saw of the enemy: every kind that appeared, how many of it came and how many died, and
// what each death was owed to. It watches the registered enemies after every frame, and listens to
// their hit and death hooks (wrapped for the run, handed back by Unhook) to learn, at the moment of
// the hit, which of the player's weapons dealt it.
//
// Its memory is taken when it is made, so that watching the units that come in play costs the run's
// allocation count nothing of its own.
class RunTally {
public:
    struct Kind {
        // The pool kind name, as the unit kinds are named.
        std::string name;
        int spawned = 0;
        int killed = 0;
    };
    // Kills by the gun, the missiles, the strike and anything else (the splash of others,
    // self-destruction), in the order of game::DamageSource.
    using Causes = std::array<int, 4>;

    RunTally();
    RunTally(const RunTally&) = delete;
    RunTally& operator=(const RunTally&) = delete;
    ~RunTally() { Unhook(); }

    // After every frame.
    void Look();
    // Gives every unit still about its own hooks back; the tally counts nothing more after it.
    void Unhook();

    int Kills() const;
    const Causes& KillsBy() const { return killsBy; }
    // The kinds that appeared, in the order of the unit kinds.
    std::vector<Kind> Kinds() const;

    // "seen: Pawn 12/12, Slug 5/4" ("seen: none" before any enemy came).
    std::string SeenLine() const;
    // "kills by: gun 14, missiles 3, strike 0, other 2".
    std::string KillsByLine() const;

    // Called by the wrapped hooks.
    void OnHit(const game::Entity& unit);
    void OnDeath(const game::Entity& unit);

private:
    struct Watch {
        engine::Ref<game::Entity> unit;
        // The address it is known by, kept for when the unit itself is gone.
        const game::Entity* key = nullptr;
        bool isAlive = false;
        game::DamageSource lastHit = game::DamageSource::Other;
        game::DamageSource death = game::DamageSource::Other;
    };
    // A unit's own hooks while the tally's wrappers stand in for them. The wrappers name their entry by
    // index, small enough to be held inside the hook itself.
    struct Hooked {
        engine::Ref<game::Entity> unit;
        const game::Entity* key = nullptr;
        game::Entity::DamagedEffect hit;
        game::Entity::OnDieEnter death;
    };
    friend struct HitProbe;
    friend struct DeathProbe;
    // The nodes of the address map come from blocks of the tally's own, given back and taken again as
    // units come and go.
    static engine::BlockRecycler& Blocks();

    Watch* Find(const game::Entity& unit);
    uint32_t Add(game::Entity& unit);
    // Frees the watches of units gone since they died.
    void Sweep();
    // Gives a watch back to the spares and forgets the address it was known by.
    void Free(uint32_t index);
    void Hook(game::Entity& unit);

    // Watches by index; a free one holds no unit. Indices stay put, so the per-slot hints below and
    // the list of the living can name them.
    std::vector<Watch> watches;
    std::vector<uint32_t> spare;
    std::unordered_map<const game::Entity*, uint32_t, std::hash<const game::Entity*>,
                       std::equal_to<const game::Entity*>,
                       engine::RecyclingAllocator<std::pair<const game::Entity* const, uint32_t>, &Blocks>>
        watchOf;
    // The watches of the units alive at the last look: only they can die before the next.
    std::vector<uint32_t> living;
    // Per slot of the manager's registry, the watch of the unit seen there last, plus one (0: none).
    // Most frames every slot holds the unit it held before, and a hint that still names it saves the
    // address lookup.
    std::vector<uint32_t> slotHint;
    // What the pass over the slots last saw. A unit comes, or comes back, only with a change of the
    // roster; an enemy stops being one only with a change of the tank: while none of it changed, the
    // pass would find nothing new.
    bool hasLooked = false;
    uint64_t seenRoster = 0;
    const game::Manager* seenManager = nullptr;
    const game::Entity* seenUser = nullptr;
    bool wasUserGone = true;
    size_t seenSlots = 0;
    std::vector<Hooked> hooked;
    std::vector<Kind> kinds;
    Causes killsBy{};
    bool isDone = false;
};

} // namespace bot
