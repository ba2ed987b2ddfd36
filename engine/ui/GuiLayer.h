#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Object;

// A camera's layer of GUI textures, for hit tests: which GUI texture a screen point falls on.
class GuiLayer : public Component {
public:
    // The object of the topmost active, enabled GUI texture under a point (pixels, origin bottom
    // left), or null.
    Object* HitTest(glm::vec2 screenPoint) const;
    // Its name, or empty when nothing is hit.
    std::string HitTestName(glm::vec2 screenPoint) const;
};

} // namespace engine
