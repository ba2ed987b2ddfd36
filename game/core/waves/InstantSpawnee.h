#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/core/pools/InstantPool.h"

namespace game {

// One group of an instant wave: template data, on a child of the instant spawner.
//
// Data form: { "type": "InstantSpawnee", "pool": "UF_Walker21", "count": 3, "isGroup": true,
//              "groupNum": 1, "rangeFromUser": 120, "spacing": 20, "interval": [1, 2] }
class InstantSpawnee : public engine::Component {
public:
    InstantPool pool = InstantPool::Asteroid;
    int count = 0;
    // Shares one spawn point with the other groups of the same number and range.
    bool isGroup = false;
    int groupNum = 0;
    // World units from the tank.
    int rangeFromUser = 0;
    // The units spread within this distance of the spawn point on each flat axis.
    int spacing = 0;
    // Lower and upper bound of the pause after this group, seconds.
    glm::vec2 interval{0.f};
};

} // namespace game
