/*
 * Stores a box as centre and half-size and derives its corners, full size and point test from
 * them.
 */
#pragma once

#include <glm/glm.hpp>

namespace engine {

// An axis-aligned box by centre and half-size.
struct Bounds {
    glm::vec3 center{0.f};
    glm::vec3 extents{0.f};

    glm::vec3 Min() const { return center - extents; }
    glm::vec3 Max() const { return center + extents; }
    glm::vec3 Size() const { return extents * 2.f; }
    // Points exactly on a face count as inside.
    bool Contains(glm::vec3 p) const {
        glm::vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
};

} // namespace engine
