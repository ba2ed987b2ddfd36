#pragma once

#if defined(__SSE2__)
#include <cstddef>

#include <glm/gtc/quaternion.hpp>
#include <xmmintrin.h>

namespace engine::math {

static_assert(offsetof(glm::quat, x) == 0 && offsetof(glm::quat, w) == 3 * sizeof(float),
              "a quaternion's parts are loaded as x, y, z, w");

// glm::length of a quaternion to the bit from its four parts in one register: the squares summed as glm's
// dot sums them, (w * w + x * x) + (y * y + z * z), and the root of that. Every pose write and pose sync
// makes a rotation unit by it.
inline float LengthOfParts(__m128 parts) {
    const __m128 squares = _mm_mul_ps(parts, parts);
    const __m128 pairs = _mm_add_ps(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(0, 1, 2, 3)));
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1)))));
}

} // namespace engine::math
#endif
