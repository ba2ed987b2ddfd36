#pragma once

#include "engine/physics/CollisionShape.h"

#include <cstdint>
#include <vector>

namespace engine::collision {

// Finds colliders by id without the division a standard hash map spends on every lookup: open addressing
// on the id itself, which is handed out in sequence and so spreads evenly. At most half full.
class IdTable {
public:
    IdTable() : slots(64, nullptr), mask(63) {}

    Collider* Find(uint32_t id) const {
        if (id == 0) return nullptr;
        for (uint32_t i = id & mask;; i = (i + 1) & mask) {
            Collider* c = slots[i];
            if (!c || c->id == id) return c;
        }
    }

    void Insert(Collider* c) {
        if ((count + 1) * 2 > slots.size()) Resize(slots.size() * 2);
        Place(c);
        ++count;
    }

    void Erase(uint32_t id) {
        uint32_t i = id & mask;
        while (slots[i] && slots[i]->id != id)
            i = (i + 1) & mask;
        if (!slots[i]) return;
        slots[i] = nullptr;
        --count;
        // Shift later members of the probe run back, so that no lookup stops at the gap.
        for (uint32_t j = (i + 1) & mask; slots[j]; j = (j + 1) & mask) {
            const uint32_t home = slots[j]->id & mask;
            const bool isReachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (isReachable) continue;
            slots[i] = slots[j];
            slots[j] = nullptr;
            i = j;
        }
    }

private:
    void Place(Collider* c) {
        uint32_t i = c->id & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = c;
    }

    void Resize(size_t size) {
        std::vector<Collider*> old(size, nullptr);
        old.swap(slots);
        mask = static_cast<uint32_t>(size - 1);
        for (Collider* c : old)
            if (c) Place(c);
    }

    std::vector<Collider*> slots;
    uint32_t mask;
    size_t count = 0;
};

} // namespace engine::collision
