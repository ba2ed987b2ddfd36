#include "game/player/Radar.h"

namespace game {

engine::Node* Radar::AddEnemy(engine::Node*) {
    // not built yet
    return nullptr;
}

void Radar::DeleteEnemy(engine::Node*) {
    // not built yet
}

glm::vec3 Radar::ToIndicatePos(glm::vec3) {
    // not built yet
    return {};
}

void Radar::Set(bool) {
    // not built yet
}

} // namespace game
