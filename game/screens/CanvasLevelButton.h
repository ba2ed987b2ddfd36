#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

// One level button of level select: its locked or unlocked look and its medal, refreshed after
// every scene load.
class CanvasLevelButton : public engine::Component {
public:
    enum class LevelStatus { Locked = 0, Unlocked = 1 };

    // The level number, written by LevelButton from the button's name.
    engine::Ref<engine::Text> text;
    // Its first three children are the three marks.
    engine::Ref<engine::Object> medal;
    // Not used.
    LevelStatus status = LevelStatus::Locked;
    // 0: the locked look, 1: the unlocked look.
    std::vector<engine::Ref<engine::Object>> elementStatus;

    void OnCreate() override;

    void CheckStatus();
    bool IsUnlocked() const;
    void CheckMedal();
    // The level index (number less one), or -1 when the text holds no number.
    int TextToIndex() const;
    // Bound to the button's selection.
    void OnValueChanged();
};

} // namespace game
