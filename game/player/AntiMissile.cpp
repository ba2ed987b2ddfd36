#include "game/player/AntiMissile.h"

#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(AntiMissile);

void AntiMissile::Init(Entity*, engine::Node*, float, float) {
    // not built yet
}

} // namespace game
