#pragma once

// The hashed grid the exact queries walk: per level, which layers it holds and how far its members
// reach. The cells themselves live in the collision world's bucket table (CollisionGrid.cpp).

#include "engine/physics/CollisionShape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include <glm/glm.hpp>

namespace engine::collision {

// Which layers hittable colliders are on, so that a query whose mask sees none of them skips the lot.
struct LayerCount {
    std::array<int, 32> perLayer{};
    uint32_t layers = 0;

    void Count(uint32_t group, int delta) {
        if (group == 0) return;
        const int layer = std::countr_zero(group);
        perLayer[layer] += delta;
        layers = perLayer[layer] > 0 ? layers | group : layers & ~group;
    }
};

// One level of the grid. Its reach and bounds only grow while it holds colliders: they are what a query
// must search around, and being generous there costs a few empty cells at most.
struct GridLevel {
    double cellSize = 0.0;
    double inverseCell = 0.0;
    int count = 0;
    // Every member, for queries that do not care in which order they meet them.
    Collider* members = nullptr;
    LayerCount layers;
    // How far, in x or z, the bounds of a member reach out of its own cell at most, per layer: a query
    // searches only as far as the layers it sees need.
    std::array<double, 32> reach{};
    glm::dvec3 lo{0.0}, hi{0.0};

    void Grow(const Collider& c, double memberReach) {
        if (count == 0) {
            reach.fill(0.0);
            lo = c.boundsMin;
            hi = c.boundsMax;
        } else {
            lo = glm::min(lo, c.boundsMin);
            hi = glm::max(hi, c.boundsMax);
        }
        reach[c.layer] = std::max(reach[c.layer], memberReach);
    }

    double ReachFor(uint32_t mask) const {
        double most = 0.0;
        for (uint32_t bits = mask & layers.layers; bits != 0; bits &= bits - 1)
            most = std::max(most, reach[std::countr_zero(bits)]);
        return most;
    }
};

} // namespace engine::collision
