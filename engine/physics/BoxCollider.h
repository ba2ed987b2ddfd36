/*
 * A box collider sized by full edge lengths.
 */
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(glm::vec3 s, glm::vec3 c = glm::vec3(0.f)) : size(s) { center = c; }
    glm::vec3 size{1.f};
    // Assigning size directly leaves an existing shape unchanged; before creation, Rebuild does
    // nothing.
    void SetSize(glm::vec3 s) {
        size = s;
        Rebuild();
    }

protected:
    uint32_t CreateShape() override;
};

} // namespace engine
