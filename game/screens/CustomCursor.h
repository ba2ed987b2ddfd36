#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Texture;
}

namespace game {

// The cursor object. The screens ask for it when they show and hide, which is what keeps it in
// existence; it changes nothing on screen by itself.
class CustomCursor : public engine::Component {
public:
    // Template values that nothing reads.
    bool isLocked = false;
    std::shared_ptr<engine::Texture> cursorNormal;
    std::shared_ptr<engine::Texture> cursorActive;

    void OnStart() override;

    void Set(bool flag);
    // The system cursor from a texture, hot spot at its top-left corner.
    void SetCursor(const std::shared_ptr<engine::Texture>& texture);
};

} // namespace game
