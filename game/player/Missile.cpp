#include "game/player/Missile.h"

namespace game {

void Missile::Init(Entity*, Entity*, bool, float, int) {
    // not built yet
}

} // namespace game
