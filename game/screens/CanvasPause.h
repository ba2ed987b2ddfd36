#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class CanvasEntity;

// The pause screen: back to the game, the settings, or out to the menu. The game stands still
// behind it (the manager's pause sets the time scale to 0).
class CanvasPause : public engine::Component {
public:
    // Not used.
    engine::Ref<engine::Text> textLevel;
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    void BackToGame();
    void ToggleCanvasSetting();
    void ExitToMenu();
};

} // namespace game
