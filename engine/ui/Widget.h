#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A control that takes pointers: buttons, sliders, toggles and text fields. Hit tests consider only
// controls that are active, enabled and interactable. Positions are screen pixels, origin bottom left.
class Widget : public Component {
public:
    bool interactable = true;

    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    void SetInteractable(bool on) { interactable = on; }
    bool IsPressed() const { return isPressed; }

    // Tint for an image on the same object: pressed and not interactable look different.
    glm::vec4 normalTint{1.f};
    glm::vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.f};
    glm::vec4 disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    glm::vec4 Tint() const;

    // ---- From the UI event phase ----
    // A pointer went down on the control.
    virtual void PointerDown(glm::vec2 position);
    // The pointer that went down here moved.
    virtual void PointerDrag(glm::vec2 position);
    // It came up; `isOver` when it is still over this control.
    virtual void PointerUp(glm::vec2 position, bool isOver);
    // It was cancelled, or taken over by a scrolling list.
    virtual void PointerCancel();
    // A control that follows drags itself keeps them from scrolling the list it sits in.
    virtual bool WantsDrag() const { return false; }

protected:
    bool isPressed = false;
};

} // namespace engine
