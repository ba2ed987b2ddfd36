/*
 * Chooses a control's tint and gives the pointer events empty defaults.
 */
#include "engine/ui/Widget.h"

namespace engine {

glm::vec4 Widget::Tint() const {
    // Tested first, so disabled wins over pressed.
    if (!IsInteractable()) return disabledTint;
    return isPressed ? pressedTint : normalTint;
}

void Widget::PointerDown(glm::vec2) {}
void Widget::PointerDrag(glm::vec2) {}
void Widget::PointerUp(glm::vec2, bool) {}
void Widget::PointerCancel() {}

} // namespace engine
