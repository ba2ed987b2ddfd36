#pragma once

// Whether two ray answers are the same to the bit, for tests that check a shortcut against the general way.

#include "engine/physics/RayHit.h"

#include <bit>
#include <cstdint>

namespace engine::test {

inline bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

inline bool SameAnswer(const RayHit& a, const RayHit& b) {
    return a.collider == b.collider && SameBits(a.distance, b.distance) && SameBits(a.point.x, b.point.x) &&
           SameBits(a.point.y, b.point.y) && SameBits(a.point.z, b.point.z) && SameBits(a.normal.x, b.normal.x) &&
           SameBits(a.normal.y, b.normal.y) && SameBits(a.normal.z, b.normal.z);
}

} // namespace engine::test
