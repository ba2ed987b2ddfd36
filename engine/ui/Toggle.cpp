/*
 * Flips a boolean when a press is released over the same control, and keeps the checkmark in step
 * with it. In a group, turning on is handed to the group, which is joined on creation and left on
 * destruction; a toggle without one changes itself and notifies.
 */
#include "engine/ui/Toggle.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/Image.h"
#include "engine/ui/SelectionGroup.h"
#include "engine/ui/UiFields.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    if (on) {
        if (SelectionGroup* g = group.Get()) {
            // isOn stays untouched here: the change and its notification are left to the group.
            g->Select(*this);
            return;
        }
    }
    isOn = on;
    UpdateVisuals();
    // A grouped toggle that goes off is not a selection; only plain toggles report turning off.
    if (on || !group) onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    if (on == isOn) return;
    // The other members go off before this one goes on. The nested call passes false, so it skips
    // this branch and recurses no further.
    if (on)
        if (SelectionGroup* g = group.Get())
            for (const Ref<Toggle>& m : g->Members())
                if (Toggle* t = m.Get(); t && t != this && t->isOn) t->SetIsOnWithoutNotify(false);
    isOn = on;
    UpdateVisuals();
}

void Toggle::UpdateVisuals() {
    if (Image* c = checkmark.Get()) c->SetEnabled(isOn);
}

void Toggle::OnCreate() {
    onValueChanged.Bind(*this, HandlerArgKind::Bool);
    isOn = initialIsOn;
    if (SelectionGroup* g = group.Get()) {
        // Authored data with two selected members keeps the first.
        if (isOn && g->Selected()) isOn = false;
        // Joining comes after the check, so that the toggle does not find itself as the selected
        // one.
        g->Join(*this);
    }
    UpdateVisuals();
}

void Toggle::OnDestroy() {
    if (SelectionGroup* g = group.Get()) g->Leave(*this);
}

void Toggle::PointerDown(glm::vec2) {
    if (IsInteractable()) isPressed = true;
}

// Only the pointer that pressed it flips it, once.
void Toggle::PointerUp(glm::vec2, bool isOver) {
    if (!isPressed) return;
    isPressed = false;
    if (!isOver || !IsInteractable()) return;
    if (group) {
        if (!isOn) SetIsOn(true);
        return;
    }
    SetIsOn(!isOn);
}

IRONHULL_REGISTER_COMPONENT(Toggle, [](Toggle& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("interactable", c.interactable)("isOn", c.initialIsOn)("onValueChanged", c.onValueChanged.bindings)(
        "group", c.group)("checkmark", c.checkmark);
});

} // namespace engine
