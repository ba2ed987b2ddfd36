#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/input/Input.h"

namespace engine {

// Writes the same events the platform would, for tests and the bot. Everything takes effect at the
// next input phase, exactly as a real event arriving between two frames. Positions are pixels with
// the origin at the bottom left.
class InputScript {
public:
    static void PressKey(Key key);
    static void ReleaseKey(Key key);
    // Down in the next frame, up in the one after.
    static void TapKey(Key key);

    static void PressMouseButton(MouseButton button);
    static void ReleaseMouseButton(MouseButton button);
    // Moves the pointer to a point; the motion (and so the mouse axes) is the distance travelled.
    static void MoveMouseTo(glm::vec2 position);
    // Moves by a number of pixels, positive right and up, as mouse look does.
    static void MoveMouseBy(glm::vec2 pixels);
    static void Scroll(glm::vec2 steps);

    static void TouchDown(int fingerId, glm::vec2 position);
    static void TouchMove(int fingerId, glm::vec2 position);
    static void TouchUp(int fingerId, glm::vec2 position);
    static void TouchCancel(int fingerId);

    // UTF-8.
    static void TypeText(std::string text);
    // As when the window loses focus: every key and button is let go, every finger cancelled.
    static void ReleaseAll();

    static void SetScreenSize(int width, int height);
};

} // namespace engine
