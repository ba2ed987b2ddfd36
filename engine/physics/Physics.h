#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/physics/RayHit.h"

namespace engine {

class Collider;
class Object;

// The queries game code makes. Every query first brings moved, re-enabled or re-layered colliders up
// to date, so it sees poses changed earlier in the same step.
class Physics {
public:
    static constexpr float kUnlimited = CollisionWorld::kUnlimited;

    // Inline, so that a query costs the caller one call.
    static RayHit Raycast(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                          InsideStart insideStart = InsideStart::PassOut) {
        World::FlushTransformChanges();
        return Shapes().Raycast(origin, direction, maxLength, mask, insideStart);
    }
    static bool RayAny(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask,
                       InsideStart insideStart = InsideStart::PassOut);

    // The collider a hit names, or null for a miss.
    static Collider* ColliderOf(const RayHit& hit);
    static Object* ObjectOf(const RayHit& hit);

    static glm::vec3 Gravity() { return Shapes().gravity; }
    // Asked for on every pose sync and query; the function-local static behind it is reached once.
    static CollisionWorld& Shapes() {
        if (!current) [[unlikely]]
            current = &MakeShapes();
        return *current;
    }
    static void Reset();

private:
    static CollisionWorld& MakeShapes();
    // Zero before any initialiser runs, so first use may come from another file's.
    static inline CollisionWorld* current = nullptr;
};

} // namespace engine
