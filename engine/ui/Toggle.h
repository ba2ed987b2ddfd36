#pragma once

#include "engine/core/Ref.h"
#include "engine/resources/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class Image;
class SelectionGroup;

// On or off, flipped by a click. The change notification fires whenever the state actually changes,
// also when code sets it.
//
// In a selection group the toggle is one of a set of which at most one is on: clicking an off one
// selects it and notifies it alone (the one that was on goes off quietly), and clicking the one that
// is on changes nothing.
class Toggle : public Widget {
public:
    UiEvent<bool> onValueChanged;
    Ref<SelectionGroup> group;
    // Shown (enabled) while the toggle is on (optional).
    Ref<Image> checkmark;
    // The state as authored.
    bool initialIsOn = false;

    bool IsOn() const { return isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnCreate() override;
    void OnDestroy() override;
    void PointerDown(glm::vec2 position) override;
    void PointerUp(glm::vec2 position, bool isOver) override;
    void PointerCancel() override { isPressed = false; }

private:
    friend class SelectionGroup;
    void UpdateVisuals();
    bool isOn = false;
};

} // namespace engine
