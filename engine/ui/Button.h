#pragma once

#include "engine/resources/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

// Press when a pointer goes down on it, release when that pointer comes up (or is cancelled), and
// click on a release over the button. Each has its own handlers, so one button can drive a held state
// (press and release) and another a plain action (click). A press that was delivered always gets its
// release, even when the button stops being interactable in between.
class Button : public Widget {
public:
    UiEvent<> onClick;
    UiEvent<> onPress;
    UiEvent<> onRelease;

    void OnCreate() override;
    void PointerDown(glm::vec2 position) override;
    void PointerUp(glm::vec2 position, bool isOver) override;
    void PointerCancel() override;
};

} // namespace engine
