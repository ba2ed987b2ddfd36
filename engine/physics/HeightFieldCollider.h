/*
 * Keeps a grid of height samples and their spacing in public fields, which CreateShape reads when
 * the shape is made.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

// Heights row-major with x fastest; the local origin is sample (0, 0).
class HeightFieldCollider : public Collider {
public:
    HeightFieldCollider() = default;
    HeightFieldCollider(int cx, int cz, std::vector<float> h, float sx, float sz)
        : countX(cx), countZ(cz), heights(std::move(h)), spacingX(sx), spacingZ(sz) {}
    int countX = 0;
    int countZ = 0;
    // Sample (x, z) is at x + z * countX: with countX 4, sample (1, 2) is heights[9].
    std::vector<float> heights;
    float spacingX = 1.f;
    float spacingZ = 1.f;

protected:
    uint32_t CreateShape() override;
};

} // namespace engine
