#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// One pointer as the screens see it this frame: the mouse (id kMouseId) or a finger.
struct UiPointer {
    enum class Phase { Began, Moved, Stationary, Ended, Canceled };
    static constexpr int kMouseId = -1;

    int id = kMouseId;
    Phase phase = Phase::Began;
    // Pixels, origin at the bottom left, like the platform's touches.
    glm::vec2 position{0.f};
};

// Everything the UI reads from the input layer goes through here, so the UI depends on it in one file.
class UiInput {
public:
    // This frame's pointers: the left mouse button as pointer kMouseId while it is down or has just
    // been let go, then the touches in the platform's order.
    static void Pointers(std::vector<UiPointer>& out);
    // Takes the text typed this frame (UTF-8), so no one else gets it in this frame.
    static std::string TakeText();
    static bool BackspacePressed();
    static bool SubmitPressed();
    // Mouse wheel steps this frame, positive up; and the mouse position (bottom left).
    static float ScrollSteps();
    static glm::vec2 MousePosition();
    // A focused text field asks for text entry (phones show their keyboard).
    static void SetTextEntry(bool active);
};

} // namespace engine
