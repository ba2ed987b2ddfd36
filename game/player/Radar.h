#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {
class Node;
}

namespace game {

// The small 3D radar: one blip per registered unit.
class Radar : public engine::Component {
public:
    // A blip for a unit; returns the blip's node.
    engine::Node* AddEnemy(engine::Node* unit);
    // Gives a blip back to its pool.
    void DeleteEnemy(engine::Node* blip);
    // A world point in radar space.
    glm::vec3 ToIndicatePos(glm::vec3 worldPoint);
    // Shows or hides the radar.
    void Set(bool flag);
};

} // namespace game
