#pragma once

#include <cstdint>
#include <ostream>

namespace game {

// A set of collision layers, one bit per layer. A type of its own so that a mask and a ray length
// cannot be swapped without the compiler noticing: the ray helpers take both, in different orders.
struct LayerMask {
    uint32_t bits = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t maskBits) : bits(maskBits) {}

    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return LayerMask(a.bits | b.bits); }
    constexpr LayerMask& operator|=(LayerMask other) {
        bits |= other.bits;
        return *this;
    }
    friend constexpr bool operator==(LayerMask a, LayerMask b) = default;
    friend constexpr bool operator==(LayerMask a, uint32_t b) { return a.bits == b; }
    friend std::ostream& operator<<(std::ostream& out, LayerMask mask) { return out << "mask " << mask.bits; }
};

} // namespace game
