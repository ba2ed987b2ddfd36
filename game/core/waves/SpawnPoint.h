#pragma once

#include <glm/glm.hpp>

namespace game {

// A shared spawn area near the tank, kept in Manager::spawnPoint: groups of the same number and
// range that ask for a shared point come up around the first such record's point. A plain record,
// made only by Manager::AddSpawnPoint.
struct SpawnPoint {
    // Draws the point at once, on a random bearing `rangeFromUser` away from the tank.
    SpawnPoint(bool isGroup, int groupNum, int rangeFromUser);

    bool isGroup = false;
    int groupNum = 0;
    int rangeFromUser = 0;
    // A ground point, fixed when the record is made.
    glm::vec3 point{0.f};
};

} // namespace game
