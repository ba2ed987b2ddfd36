#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

// The closest hit of a ray query. A miss has collider 0 and a zero point and normal.
struct RayHit {
    glm::vec3 point{0.f};
    // Unit length and facing the ray, also on the back side of a mesh.
    glm::vec3 normal{0.f};
    // Along the ray from the origin the query was given, whatever part of the ray was actually cast.
    float distance = 0.f;
    uint32_t collider = 0;
    void* user = nullptr;

    explicit operator bool() const { return collider != 0; }
};

} // namespace engine
