#pragma once

#include <glm/glm.hpp>

namespace game {

// A hole a burrow spawner has dug; forgotten 25 s later. A plain record kept by the burrower.
struct BurrowHole {
    // Identifies the hole for its removal.
    int id = 0;
    // The hole's centre on the ground.
    glm::vec3 pos{0.f};
    int size = 0;
};

} // namespace game
