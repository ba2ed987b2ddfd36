/*
 * A collider shaped as a sphere, which overrides only shape creation.
 */
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    SphereCollider() = default;
    // center is inherited, so it is assigned in the body.
    explicit SphereCollider(float r, glm::vec3 c = glm::vec3(0.f)) : radius(r) { center = c; }
    float radius = 0.5f;

protected:
    uint32_t CreateShape() override;
};

} // namespace engine
