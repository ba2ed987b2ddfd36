#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/pools/DynamicTemplate.h"
#include "game/core/pools/Pool.h"
#include "game/core/pools/PoolTemplate.h"
#include "game/core/pools/TemplatePool.h"

namespace game {

// The pool root: one pool per Pool kind, each making its instances from the template its kind's
// record names. Every spawn in the game goes through `inst`, reached through Manager::pool.
class PoolManager : public engine::Component {
public:
    static constexpr int kCount = static_cast<int>(Pool::Total);

    void OnCreate() override;

    // Indexes the records by their kind; a later record of a kind replaces an earlier one.
    void Sort();
    // The spawn hook of every pool: the spawned object's own return-to-pool component takes over.
    void Init(TemplatePool& pool, engine::Object* clone);
    TemplatePool& Get(Pool kind) { return inst[static_cast<size_t>(kind)]; }

    // ---- Fields, in declared order ----
    // Instantiated directly by their users, not pooled.
    DynamicTemplate shellTrajectory;
    DynamicTemplate missile;
    DynamicTemplate sateliteLaser;
    // One record per pooled kind, in any order.
    std::vector<PoolTemplate> poolObject;
    // The records by kind; null for a kind without one.
    std::array<PoolTemplate*, kCount> poolSorted{};
    std::array<TemplatePool, kCount> inst;
};

} // namespace game
