#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// A generation-checked slot table. Objects and components take a slot when they are made and give
// it back the moment they are destroyed, so every handle to them reads absent at once even though
// their memory lives on until the end of the frame.
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 is never live
    bool operator==(const Handle&) const = default;
};

class HandleTable {
public:
    static Handle Acquire(void* target);
    static void Release(Handle h);
    // Every reference read goes through here, hundreds of times a frame: the slot count and the first
    // slot are kept beside the table, so that a read need not work the size out of the table's ends.
    static void* Resolve(Handle h) {
        if (h.index >= slotCount) return nullptr;
        const Slot& s = firstSlot[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }
    static size_t LiveCount() { return slots.size() - freeList.size(); }
    // Room for `count` handles, taken ahead so that more live at once than ever before grows nothing.
    static void Reserve(size_t count);

private:
    struct Slot {
        void* target = nullptr;
        uint32_t generation = 1;
    };
    static inline std::vector<Slot> slots;
    // slots.data() and slots.size(), renewed whenever the table grows or takes room (it never shrinks).
    static inline const Slot* firstSlot = nullptr;
    static inline uint32_t slotCount = 0;
    static inline std::vector<uint32_t> freeList;
};

} // namespace engine
