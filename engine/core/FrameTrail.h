#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Clock.h"

namespace engine {

// What the calls of one kind touched last frame, by their order within the frame, so that a call can ask
// for the memory of the call `kAhead` places after it before that call comes.
//
// A frame's game code runs in the same order from one frame to the next, and the things it moves move a
// little at a time: the unit updated tenth casts its ground ray tenth, onto the same ground cell as last
// frame, nearly always. The memory such a call reads depends on where it starts, which is known only as
// the call is made, so each waits on its loads one after another; asking a few calls ahead, from what the
// same place in the order read last frame, lets those loads overlap the work in between.
//
// Only a hint: a stale or wrong address costs a wasted fetch and changes no answer (a prefetch never
// faults, whatever the address). The slots are a ring: a frame of more than `kCapacity` calls wraps round
// and its later calls ask for the wrong lines, which costs no more than the fetches.
template <int kWays, uint32_t kCapacity, uint32_t kAhead>
class FrameTrail {
    static_assert((kCapacity & (kCapacity - 1)) == 0 && kAhead < kCapacity);

public:
    struct Slot {
        std::array<const void*, kWays> lines{};
    };

    // The slot where this call records what it reads. First asks for what the call `kAhead` places on
    // read last frame.
    [[gnu::always_inline]] Slot& Next() {
        const uint64_t frame = Clock::FrameCount();
        if (frame != this->frame) [[unlikely]] {
            this->frame = frame;
            next = 0;
        }
        const uint32_t k = next++;
        for (const void* line : slots[(k + kAhead) & (kCapacity - 1)].lines) __builtin_prefetch(line);
        return slots[k & (kCapacity - 1)];
    }

private:
    uint64_t frame = ~uint64_t{0};
    uint32_t next = 0;
    std::array<Slot, kCapacity> slots{};
};

} // namespace engine
