/*
 * Reads an element's placement back from the frame the UI system laid out; nothing is computed
 * from the anchors here, so a changed field shows only after another layout.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Object.h"
#include "engine/platform/Screen.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/UiSystem.h"

namespace engine {

glm::vec4 RectTransform::ScreenRect() const {
    const UiFrame* f = UiSystem::FrameOf(GetObject());
    if (!f) return glm::vec4(0.f);
    glm::vec4 b = f->ScreenBounds();
    // The bounds have y up: on a 720-pixel-high screen, 100 to 150 gives top 570 and height 50.
    return {b.x, static_cast<float>(Screen::Height()) - b.w, b.z - b.x, b.w - b.y};
}

glm::vec2 RectTransform::LaidOutSize() const {
    const UiFrame* f = UiSystem::FrameOf(GetObject());
    return f ? f->Size() : glm::vec2(0.f);
}

IRONHULL_REGISTER_COMPONENT(RectTransform, [](RectTransform& c, FieldReader& f) {
    f("anchorMin", c.anchorMin)("anchorMax", c.anchorMax)("pivot", c.pivot)(
        "anchoredPosition", c.anchoredPosition)("size", c.sizeDelta);
});

} // namespace engine
