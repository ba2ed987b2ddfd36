#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Slider;
class Toggle;
} // namespace engine

namespace game {

class CanvasEntity;

// The settings screen: volumes, look sensitivity, shadows, bloom and vibration. It keeps nothing of
// its own: every opening and closing reloads the controls from the stored settings, so only Apply
// makes a change last. Shadow and bloom preview on screen as their toggles move.
class CanvasSetting : public engine::Component {
public:
    // ---- Fields, in declared order ----
    engine::Ref<engine::Slider> sliderMusic;
    engine::Ref<engine::Slider> sliderEffect;
    engine::Ref<engine::Slider> sliderSensi;
    engine::Ref<engine::Toggle> toggleShadow;
    engine::Ref<engine::Toggle> toggleBloom;
    engine::Ref<engine::Toggle> toggleVibrate;
    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    void Apply();
    void ToggleCanvasMenu();
    void SetToggleFastGame();
    void OnToggleShadowValueChanged();
    void OnToggleBloomValueChanged();
    void OnToggleVibrateValueChanged() {}
    void OnSliderMusicValueChanged() {}
    void OnSliderEffectValueChanged() {}
    void OnSliderSensiValueChanged() {}
    void ResetSliderValue();
    void ResetToggleValue();
    void SaveSliderValue();
    void SaveToggleValue();
};

} // namespace game
