#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// Level select: one button per level, and a start button that loads the selected one.
class CanvasLevel : public engine::Component {
public:
    // The selected level's number as its button shows it; none while nothing (or a locked level)
    // is selected. Kept for the whole run.
    static inline std::optional<std::string> sceneNameSet;

    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    void ToggleCanvasMenu();
    // The start button: loads the selected level behind loading screen 1 after `delay` seconds.
    void LoadScene(float delay);
};

} // namespace game
