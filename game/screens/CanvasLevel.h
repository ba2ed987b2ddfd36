#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class VerticalList;
} // namespace engine

namespace game {

class CanvasEntity;

// Level select: one button per level, and a start button that loads the selected one.
class CanvasLevel : public engine::Component {
public:
    // The selected level's number as its button shows it; none while nothing (or a locked level)
    // is selected. Kept for the whole run.
    static inline std::optional<std::string> sceneNameSet;

    engine::Ref<CanvasEntity> entity;
    // The start button's branch: drawn dimmed and deaf while no open level is selected.
    engine::Ref<engine::CanvasGroup> start;
    // The grid of level buttons and the thumb of its scroll bar, which shows how much of the grid is
    // in view and where: the grid holds more rows than the screen.
    engine::Ref<engine::VerticalList> list;
    engine::Ref<engine::RectTransform> scrollThumb;

    static constexpr float kStartDimmedAlpha = 0.35f;

    void OnCreate() override;
    void OnUpdate() override;

    void Set(bool flag);
    void ToggleCanvasMenu();
    // The start button: loads the selected level behind loading screen 1 after `delay` seconds.
    void LoadScene(float delay);
};

} // namespace game
