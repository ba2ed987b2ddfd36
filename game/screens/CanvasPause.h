#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// The pause screen: back to the game, the settings, or out to the menu.
class CanvasPause : public engine::Component {
public:
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
};

} // namespace game
