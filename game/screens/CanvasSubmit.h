#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// Sends the total high score to the leaderboard under a name.
class CanvasSubmit : public engine::Component {
public:
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
};

} // namespace game
