#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
}

namespace game {

// A screen flare that flickers, in real time, so it goes on while the game is paused.
class WindowFlare : public engine::Component {
public:
    void OnUpdate() override;

    engine::Ref<engine::Image> image;
    float deltaTime = 0.f;
    float timeLastFrame = 0.f;
};

} // namespace game
