#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// The credits.
class CanvasCredit : public engine::Component {
public:
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    // The close button: in the ending it only hides the credits, in the menu it reopens the menu.
    void Exit();
    void ToggleCanvasMenu();
};

} // namespace game
