/*
 * Turns scripted input calls into InputEvent records and hands each to Input::Queue, so state
 * changes only when the queue is consumed. Calls keep their order, and a press needs its own
 * release or a ReleaseAll. Pointer moves also read the queued mouse position; the screen size
 * bypasses the queue.
 */
#include "engine/input/InputScript.h"

#include "engine/platform/Screen.h"

namespace engine {

namespace {
// Fields left alone keep InputEvent's defaults, including hasPosition = true.
InputEvent Make(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

void QueueKey(InputEvent::Kind kind, Key key) {
    InputEvent e = Make(kind);
    e.key = key;
    Input::Queue(std::move(e));
}

void QueueButton(InputEvent::Kind kind, MouseButton button) {
    InputEvent e = Make(kind);
    e.button = static_cast<int>(button);
    Input::Queue(std::move(e));
}

void QueueTouch(InputEvent::Kind kind, int fingerId, glm::vec2 position) {
    InputEvent e = Make(kind);
    e.fingerId = fingerId;
    e.position = position;
    Input::Queue(std::move(e));
}
} // namespace

void InputScript::PressKey(Key key) {
    QueueKey(InputEvent::Kind::KeyDown, key);
}
void InputScript::ReleaseKey(Key key) {
    QueueKey(InputEvent::Kind::KeyUp, key);
}
// Queues both events at once, down first.
void InputScript::TapKey(Key key) {
    PressKey(key);
    ReleaseKey(key);
}

void InputScript::PressMouseButton(MouseButton button) {
    QueueButton(InputEvent::Kind::ButtonDown, button);
}
void InputScript::ReleaseMouseButton(MouseButton button) {
    QueueButton(InputEvent::Kind::ButtonUp, button);
}

// Motion is the target less the queued pointer position: from (10, 10) to (30, 5) it is (20, -5).
void InputScript::MoveMouseTo(glm::vec2 position) {
    InputEvent e = Make(InputEvent::Kind::MouseMove);
    e.motion = position - Input::QueuedMousePosition();
    e.position = position;
    Input::Queue(std::move(e));
}

// The target is not clamped here: (10, 10) moved by (-15, 0) gives (-5, 10).
void InputScript::MoveMouseBy(glm::vec2 pixels) {
    InputEvent e = Make(InputEvent::Kind::MouseMove);
    e.motion = pixels;
    e.position = Input::QueuedMousePosition() + pixels;
    Input::Queue(std::move(e));
}

// Steps travel in the motion field, which mouse moves use for pixels.
void InputScript::Scroll(glm::vec2 steps) {
    InputEvent e = Make(InputEvent::Kind::Scroll);
    e.motion = steps;
    Input::Queue(std::move(e));
}

void InputScript::TouchDown(int fingerId, glm::vec2 position) {
    QueueTouch(InputEvent::Kind::TouchDown, fingerId, position);
}
void InputScript::TouchMove(int fingerId, glm::vec2 position) {
    QueueTouch(InputEvent::Kind::TouchMove, fingerId, position);
}
void InputScript::TouchUp(int fingerId, glm::vec2 position) {
    QueueTouch(InputEvent::Kind::TouchUp, fingerId, position);
}
// Skips QueueTouch, which would leave hasPosition true and pass off a position as real.
void InputScript::TouchCancel(int fingerId) {
    InputEvent e = Make(InputEvent::Kind::TouchCancel);
    e.fingerId = fingerId;
    e.hasPosition = false;
    Input::Queue(std::move(e));
}

void InputScript::TypeText(std::string text) {
    InputEvent e = Make(InputEvent::Kind::Text);
    e.text = std::move(text);
    Input::Queue(std::move(e));
}

void InputScript::ReleaseAll() {
    Input::Queue(Make(InputEvent::Kind::ReleaseAll));
}

// Applied immediately, so it is not ordered with events already queued.
void InputScript::SetScreenSize(int width, int height) {
    Screen::SetSize(width, height);
}

} // namespace engine
