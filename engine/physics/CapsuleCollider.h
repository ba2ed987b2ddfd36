#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

// `height` is the overall length, tip to tip, along `direction` (0 x, 1 y, 2 z).
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(float r, float h, int dir = 1, glm::vec3 c = glm::vec3(0.f)) : radius(r), height(h), direction(dir) {
        center = c;
    }
    float radius = 0.5f;
    float height = 2.f;
    int direction = 1;

protected:
    uint32_t CreateShape() override;
};

} // namespace engine
