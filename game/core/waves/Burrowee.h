#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "game/core/pools/BugPool.h"

namespace game {

// One creature group of a burrow wave: template data on a child of the burrow spawner, except `done`.
//
// Data form: { "type": "Burrowee", "pool": "Pawn", "count": 4, "isGroup": true, "groupNum": 1,
//              "rangeFromUser": 60, "spacing": 12, "interval": [0.5, 1] }
class Burrowee : public engine::Component {
public:
    // Every creature of the group has been handled.
    bool done = false;
    BugPool pool = BugPool::Pawn;
    int count = 0;
    // Shares one spawn point with the other groups of the same number and range.
    bool isGroup = false;
    int groupNum = 0;
    // World units from the tank.
    int rangeFromUser = 0;
    // Holes are dug within this many whole units of the spawn point.
    int spacing = 0;
    // Lower and upper bound of the pause after each creature, seconds.
    glm::vec2 interval{0.f};
};

} // namespace game
