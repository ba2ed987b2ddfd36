#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// Shown once the last level has been completed.
class CanvasComplete : public engine::Component {
public:
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    // The close button.
    void Close();
};

} // namespace game
