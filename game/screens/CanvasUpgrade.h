#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Button;
class Slider;
} // namespace engine

namespace game {

class CanvasEntity;

// Spends upgrade points on damage, defence and speed between levels. It closes itself: 5 s after
// opening with no point to spend, 1 s after the last point is spent; closing loads the next level.
class CanvasUpgrade : public engine::Component {
public:
    static constexpr float kCloseWithoutPointsSeconds = 5.f;
    static constexpr float kCloseAfterLastPointSeconds = 1.f;
    static constexpr float kNextSceneDelaySeconds = 5.f;
    static constexpr int kAdDelaySeconds = 7;

    engine::Ref<engine::Slider> sliderDamage;
    engine::Ref<engine::Slider> sliderDefence;
    engine::Ref<engine::Slider> sliderSpeed;
    engine::Ref<engine::Button> buttonDamage;
    engine::Ref<engine::Button> buttonDefence;
    engine::Ref<engine::Button> buttonSpeed;
    engine::Ref<CanvasEntity> entity;
    // The level just finished.
    int curLevel = 0;
    std::string nextLevelSceneName;
    // Set after a self-close; not read.
    bool closedProperly = false;

    void OnCreate() override;

    // Chooses the scene that follows the finished level.
    void SetNextLevel(int level);
    void Set(bool flag);
    void UpgradeDamage();
    void UpgradeDefence();
    void UpgradeSpeed();
    bool IsNextLevelAvailable() const;

private:
    void Refresh();
    void CloseIfNoPointLeft(float delay);
    engine::Routine CloseIn(float seconds);
};

} // namespace game
