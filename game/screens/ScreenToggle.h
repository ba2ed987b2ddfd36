#pragma once

#include "game/screens/CanvasEntity.h"

namespace game {

// Opens a screen that is hidden and closes one that is shown: the other screen's show/hide handler
// with the negation of its flag. Nothing happens when the screen could not be made.
template <class Screen> void ToggleScreen(Screen* screen) {
    if (!screen) return;
    const CanvasEntity* entity = screen->entity.Get();
    screen->Set(!(entity && entity->flag));
}

} // namespace game
