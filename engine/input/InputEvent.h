#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/input/Key.h"

namespace engine {

// One raw happening from the platform or from a script, queued until the next input phase turns the
// queue into that frame's state. Positions are pixels, origin bottom left; motion is positive right
// and up.
struct InputEvent {
    enum class Kind : uint8_t {
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp,
        MouseMove,
        Scroll,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        Text,
        // Focus went away: every held key and button is let go and every finger is cancelled.
        ReleaseAll,
    };
    Kind kind = Kind::KeyDown;
    Key key = Key::Unknown;
    int button = 0;
    int fingerId = 0;
    glm::vec2 position{0.f};
    // A cancel may come without a place; the finger then keeps its last one.
    bool hasPosition = true;
    glm::vec2 motion{0.f};
    std::string text;
};

} // namespace engine
