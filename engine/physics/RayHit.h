#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

// What a ray does with a box, sphere or capsule that it starts inside. By default it passes out of it
// unseen, which is what rays fired from within their own unit rely on. With Hit the solid is hit where
// the ray starts, at distance 0 with the normal facing back along the ray, as a shot whose start is
// already inside its target must be.
enum class InsideStart : uint8_t { PassOut, Hit };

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
