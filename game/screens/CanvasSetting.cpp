/*
 * Moves values both ways between the controls and the static fields of Option: the Reset methods
 * load the controls, the Save methods read them back. Set reloads on closing as well as on
 * opening, so Apply has to save before it closes. The shadow and bloom listeners pass the toggle's
 * state to Manager without touching Option, which lets a close without Apply undo the preview.
 */
#include "game/screens/CanvasSetting.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/resources/UiHandlers.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/ScreenToggle.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSetting, [](CanvasSetting& c, FieldReader& f) {
    f("sliderMusic", c.sliderMusic)("sliderEffect", c.sliderEffect)("sliderSensi", c.sliderSensi);
    f("toggleShadow", c.toggleShadow)("toggleBloom", c.toggleBloom)("toggleVibrate", c.toggleVibrate);
});

namespace {
using engine::UiHandlers;
const bool kHandlersRegistered =
    UiHandlers::Register("CanvasSetting.Apply", &CanvasSetting::Apply) &&
    UiHandlers::Register("CanvasSetting.ToggleCanvasMenu", &CanvasSetting::ToggleCanvasMenu) &&
    UiHandlers::Register("CanvasSetting.SetToggleFastGame", &CanvasSetting::SetToggleFastGame);

// Callers pass the stored setting as the fallback, so a missing slider saves the old value over
// itself: with volumeBg at 0.4 and no sliderMusic, 0.4 is written back.
float SliderValue(const engine::Ref<engine::Slider>& slider, float fallback) {
    const engine::Slider* s = slider.Get();
    return s ? s->Value() : fallback;
}

bool ToggleValue(const engine::Ref<engine::Toggle>& toggle, bool fallback) {
    const engine::Toggle* t = toggle.Get();
    return t ? t->IsOn() : fallback;
}

void SetSlider(const engine::Ref<engine::Slider>& slider, float value) {
    if (engine::Slider* s = slider.Get()) s->SetValue(value);
}

void SetToggle(const engine::Ref<engine::Toggle>& toggle, bool value) {
    if (engine::Toggle* t = toggle.Get()) t->SetIsOn(value);
}
} // namespace

void CanvasSetting::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // The handlers for the three sliders and for vibration are empty, so those controls change
    // nothing until Apply; only shadow and bloom act at once.
    if (engine::Slider* s = sliderMusic.Get()) s->onValueChanged.AddListener([this](float) { OnSliderMusicValueChanged(); });
    if (engine::Slider* s = sliderEffect.Get()) s->onValueChanged.AddListener([this](float) { OnSliderEffectValueChanged(); });
    if (engine::Slider* s = sliderSensi.Get()) s->onValueChanged.AddListener([this](float) { OnSliderSensiValueChanged(); });
    if (engine::Toggle* t = toggleShadow.Get()) t->onValueChanged.AddListener([this](bool) { OnToggleShadowValueChanged(); });
    if (engine::Toggle* t = toggleBloom.Get()) t->onValueChanged.AddListener([this](bool) { OnToggleBloomValueChanged(); });
    if (engine::Toggle* t = toggleVibrate.Get()) t->onValueChanged.AddListener([this](bool) { OnToggleVibrateValueChanged(); });
}

void CanvasSetting::Set(bool flag) {
    // A refused opening returns before the reload and leaves the controls as they were.
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    // Needed on closing too: if bloom is stored as on and the player turns it off, then leaves
    // without Apply, the toggle goes back to on here and the call below gives that state to
    // Manager.
    ResetSliderValue();
    ResetToggleValue();
    // A toggle already at the stored value sends no change, so the screen is put back explicitly.
    OnToggleShadowValueChanged();
    OnToggleBloomValueChanged();
}

void CanvasSetting::Apply() {
    // Both saves must come before ToggleCanvasMenu, whose Set(false) reloads the controls from
    // Option; closing first would throw the player's changes away. Option::Save follows them so
    // that it finds the new values.
    SaveSliderValue();
    SaveToggleValue();
    Option::Save();
    ToggleCanvasMenu();
}

void CanvasSetting::ToggleCanvasMenu() {
    Set(false);
    // Where IsMenu is false, the screen just closes.
    if (Manager::IsMenu()) ToggleScreen(Manager::GetCanvasMenu());
}

void CanvasSetting::SetToggleFastGame() {
    // Only the toggles move here: a real change reaches Manager through the listeners, but Option
    // keeps the old values until Apply.
    SetToggle(toggleShadow, false);
    SetToggle(toggleBloom, false);
}

void CanvasSetting::OnToggleShadowValueChanged() {
    // Does nothing without a Manager; with no toggle, the stored setting is applied.
    if (Manager::m) Manager::SetShadow(ToggleValue(toggleShadow, Option::shadowEnabled));
}

void CanvasSetting::OnToggleBloomValueChanged() {
    if (Manager::m) Manager::SetBloom(ToggleValue(toggleBloom, Option::bloomEnabled));
}

void CanvasSetting::ResetSliderValue() {
    SetSlider(sliderMusic, Option::volumeBg);
    SetSlider(sliderEffect, Option::volumeSf);
    SetSlider(sliderSensi, Option::sensi);
}

void CanvasSetting::ResetToggleValue() {
    SetToggle(toggleShadow, Option::shadowEnabled);
    SetToggle(toggleBloom, Option::bloomEnabled);
    SetToggle(toggleVibrate, Option::vibrateEnabled);
}

void CanvasSetting::SaveSliderValue() {
    Option::volumeBg = SliderValue(sliderMusic, Option::volumeBg);
    Option::volumeSf = SliderValue(sliderEffect, Option::volumeSf);
    Option::sensi = SliderValue(sliderSensi, Option::sensi);
}

void CanvasSetting::SaveToggleValue() {
    Option::shadowEnabled = ToggleValue(toggleShadow, Option::shadowEnabled);
    Option::bloomEnabled = ToggleValue(toggleBloom, Option::bloomEnabled);
    Option::vibrateEnabled = ToggleValue(toggleVibrate, Option::vibrateEnabled);
}

} // namespace game
