#include "game/player/RadarCircle.h"

#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(RadarCircle);

void RadarCircle::Init(glm::vec4, glm::vec3, float, float, int, float, Entity*, bool) {
    // not built yet
}

} // namespace game
