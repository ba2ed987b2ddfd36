#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/InputEvent.h"
#include "engine/input/Key.h"
#include "engine/input/Touch.h"

namespace engine {

enum class MouseButton : uint8_t { Left, Right, Middle, Count };

// This frame's keys, mouse, touches and text. The state is built once, at the start of the frame in
// the input phase, from the events queued since the previous one (by the platform pump or a script),
// and stays the same for the rest of the frame, paused frames included.
//
// Nothing is lost between two frames: a key pressed and released before the next frame reads as
// pressed (down and held) in one frame and released in the next, and a finger that touches and lifts
// in between shows Began in one frame and Ended in the next.
class Input {
public:
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    static bool AnyKeyDown();

    // "Mouse X" and "Mouse Y": this frame's mouse motion in pixels x 0.1, positive right and up.
    // Any other name reads 0 and is logged once.
    static float GetAxis(std::string_view name);
    static constexpr float kMouseAxisScale = 0.1f;
    // The same motion in whole pixels, unscaled.
    static glm::vec2 MouseMotion();

    // Pixels, origin at the bottom left.
    static glm::vec2 MousePosition();
    static bool GetMouseButton(MouseButton button);
    static bool GetMouseButtonDown(MouseButton button);
    static bool GetMouseButtonUp(MouseButton button);
    // Wheel steps this frame, positive up (y) and right (x).
    static glm::vec2 MouseScroll();

    // Fingers in the order they first touched. Ended and Canceled fingers are listed for exactly one
    // frame and gone in the next.
    static const std::vector<Touch>& Touches();
    static int TouchCount();
    // Out-of-range indices give a default touch.
    static Touch GetTouch(int index);

    // UTF-8 typed this frame. The focused text field takes it with ConsumeText, so a second field
    // reading in the same frame gets nothing.
    static const std::string& TextThisFrame();
    static std::string ConsumeText();

    static int ScreenWidth();
    static int ScreenHeight();

    // Mouse look wants the cursor captured; the application decides every frame, and the pump applies
    // a change at the start of the next one.
    static void SetRelativeMouse(bool relative);
    static bool IsRelativeMouse();
    // Whether text is being entered (phones show their keyboard); applied by the pump the same way.
    static void SetTextInput(bool active);
    static bool IsTextInput();
    // Until someone asks, the platform's own default stays (on for desktops, off for phones).
    static bool HasTextInputRequest();

    // ---- Feeding the state ----
    // Queues an event for the next input phase. Platform pumps and InputScript use this.
    static void Queue(InputEvent event);
    // The platform's own poll, run at the start of every input phase before the queue is read.
    static void SetEventSource(std::function<void()> source);
    // The input phase itself: polls the source, then builds this frame's state from the queue.
    static void BeginFrame();
    // Where the mouse will be once the queue has been read: scripts move it relative to this.
    static glm::vec2 QueuedMousePosition();

    static void Reset();
};

} // namespace engine
