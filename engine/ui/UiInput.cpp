#include "engine/ui/UiInput.h"

#include "engine/input/Input.h"

namespace engine {

namespace {
UiPointer::Phase FromTouch(TouchPhase p) {
    switch (p) {
    case TouchPhase::Began:
        return UiPointer::Phase::Began;
    case TouchPhase::Moved:
        return UiPointer::Phase::Moved;
    case TouchPhase::Stationary:
        return UiPointer::Phase::Stationary;
    case TouchPhase::Ended:
        return UiPointer::Phase::Ended;
    case TouchPhase::Canceled:
        return UiPointer::Phase::Canceled;
    }
    return UiPointer::Phase::Canceled;
}
} // namespace

void UiInput::Pointers(std::vector<UiPointer>& out) {
    out.clear();
    // Phones report every finger as a mouse too, and a desktop playing the phone layout reports the
    // mouse as a finger: a mouse press that comes with touches is the same press, so the mouse only
    // takes part in presses that begin without any finger down.
    static bool isMouseTracked = false;
    const std::vector<Touch>& touches = Input::Touches();
    const glm::vec2 mouse = Input::MousePosition();
    if (Input::GetMouseButtonDown(MouseButton::Left)) {
        isMouseTracked = touches.empty();
        if (isMouseTracked) out.push_back({UiPointer::kMouseId, UiPointer::Phase::Began, mouse});
    } else if (Input::GetMouseButtonUp(MouseButton::Left)) {
        if (isMouseTracked) out.push_back({UiPointer::kMouseId, UiPointer::Phase::Ended, mouse});
        isMouseTracked = false;
    } else if (Input::GetMouseButton(MouseButton::Left)) {
        bool moved = Input::MouseMotion() != glm::vec2(0.f);
        if (isMouseTracked)
            out.push_back(
                {UiPointer::kMouseId, moved ? UiPointer::Phase::Moved : UiPointer::Phase::Stationary, mouse});
    } else {
        isMouseTracked = false;
    }
    for (const Touch& t : touches)
        out.push_back({t.fingerId, FromTouch(t.phase), t.position});
}

std::string UiInput::TakeText() {
    return Input::ConsumeText();
}

bool UiInput::BackspacePressed() {
    return Input::GetKeyDown(Key::Backspace);
}

bool UiInput::SubmitPressed() {
    return Input::GetKeyDown(Key::Return);
}

float UiInput::ScrollSteps() {
    return Input::MouseScroll().y;
}

glm::vec2 UiInput::MousePosition() {
    return Input::MousePosition();
}

void UiInput::SetTextEntry(bool active) {
    Input::SetTextInput(active);
}

} // namespace engine
