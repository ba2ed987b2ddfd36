#include "game/player/TIEntity.h"

namespace game {

void TIEntity::Set(bool) {
    // not built yet
}

} // namespace game
