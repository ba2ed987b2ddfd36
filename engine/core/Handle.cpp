/*
 * Hands out and takes back the slots that handles name, reusing the slot freed last before the
 * table grows.
 */
#include "engine/core/Handle.h"

namespace engine {

Handle HandleTable::Acquire(void* target) {
    uint32_t index;
    if (!freeList.empty()) {
        index = freeList.back();
        freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back(Slot{});
        firstSlot = slots.data();
        slotCount = static_cast<uint32_t>(slots.size());
    }
    slots[index].target = target;
    return Handle{index, slots[index].generation};
}

void HandleTable::Reserve(size_t count) {
    slots.reserve(count);
    // The reserve may have moved the slots.
    firstSlot = slots.data();
    // Every slot may be free at once.
    freeList.reserve(count);
}

void HandleTable::Release(Handle h) {
    // A second release fails the generation test, so a slot cannot enter the free list twice.
    if (h.index >= slots.size() || slots[h.index].generation != h.generation) return;
    Slot& s = slots[h.index];
    s.target = nullptr;
    // A count that wraps skips 0, which is never live.
    if (++s.generation == 0) s.generation = 1;
    freeList.push_back(h.index);
}

} // namespace engine
