#pragma once

#include "engine/physics/CollisionShape.h"

#include <cstdint>
#include <vector>

namespace engine::collision {

// Finds colliders by id without the division a standard hash map spends on every lookup: open addressing
// on the id itself, which is handed out in sequence and so spreads evenly. At most half full. Each slot
// keeps the id beside the collider, so that a lookup reads no collider but the one it returns: the
// caller's first use of it then waits on memory alongside its own work, not before it.
class IdTable {
public:
    IdTable() : slots(64), mask(63) {}

    Collider* Find(uint32_t id) const {
        if (id == 0) return nullptr;
        for (uint32_t i = id & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (!s.collider || s.id == id) return s.collider;
        }
    }

    void Insert(Collider* c) {
        if ((count + 1) * 2 > slots.size()) Resize(slots.size() * 2);
        Place(c);
        ++count;
    }

    // Room for `n` colliders without growing.
    void Reserve(size_t n) {
        size_t size = slots.size();
        while (n * 2 > size)
            size *= 2;
        if (size > slots.size()) Resize(size);
    }

    void Erase(uint32_t id) {
        uint32_t i = id & mask;
        while (slots[i].collider && slots[i].id != id)
            i = (i + 1) & mask;
        if (!slots[i].collider) return;
        slots[i] = Slot{};
        --count;
        // Shift later members of the probe run back, so that no lookup stops at the gap.
        for (uint32_t j = (i + 1) & mask; slots[j].collider; j = (j + 1) & mask) {
            const uint32_t home = slots[j].id & mask;
            const bool isReachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (isReachable) continue;
            slots[i] = slots[j];
            slots[j] = Slot{};
            i = j;
        }
    }

private:
    struct Slot {
        uint32_t id = 0;
        Collider* collider = nullptr;
    };

    void Place(Collider* c) {
        uint32_t i = c->id & mask;
        while (slots[i].collider)
            i = (i + 1) & mask;
        slots[i] = Slot{c->id, c};
    }

    void Resize(size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots);
        mask = static_cast<uint32_t>(size - 1);
        for (const Slot& s : old)
            if (s.collider) Place(s.collider);
    }

    std::vector<Slot> slots;
    uint32_t mask;
    size_t count = 0;
};

} // namespace engine::collision
