#include "game/player/TIManager.h"

namespace game {

void TIManager::Init(engine::Camera*) {
    // not built yet
}

void TIManager::SetIndicator(engine::Ref<TIEntity>&, engine::Node*, TIOnscreenType, Entity*) {
    // not built yet
}

} // namespace game
