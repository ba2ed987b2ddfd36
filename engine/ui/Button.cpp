/*
 * Turns pointer events into press, release and click calls, with isPressed pairing each press with
 * one release. OnCreate resolves the bindings, so they must have been read from data by then.
 */
#include "engine/ui/Button.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/UiFields.h"

namespace engine {

void Button::OnCreate() {
    onClick.Bind(*this, HandlerArgKind::None);
    onPress.Bind(*this, HandlerArgKind::None);
    onRelease.Bind(*this, HandlerArgKind::None);
}

void Button::PointerDown(glm::vec2) {
    if (!IsInteractable() || isPressed) return;
    isPressed = true;
    onPress.Invoke();
}

void Button::PointerUp(glm::vec2, bool isOver) {
    if (!isPressed) return;
    // Cleared before the handlers run, so a handler that cancels the pointer again cannot send a
    // second release.
    isPressed = false;
    onRelease.Invoke();
    // Tested after onRelease, so a release handler that disables the button also stops the click.
    if (isOver && IsInteractable()) onClick.Invoke();
}

void Button::PointerCancel() {
    if (!isPressed) return;
    isPressed = false;
    onRelease.Invoke();
}

IRONHULL_REGISTER_COMPONENT(Button, [](Button& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("interactable", c.interactable)("onClick", c.onClick.bindings)("onPress", c.onPress.bindings)(
        "onRelease", c.onRelease.bindings);
    f.Color("normalTint", c.normalTint)
        .Color("pressedTint", c.pressedTint)
        .Color("disabledTint", c.disabledTint);
});

} // namespace engine
