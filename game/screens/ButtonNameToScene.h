#pragma once

#include "engine/core/Component.h"

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

// Gives a button a shared click listener that does nothing. Nothing calls it.
class ButtonNameToScene : public engine::Component {
public:
    static void Init(engine::Button& button, engine::Text* text);
};

} // namespace game
