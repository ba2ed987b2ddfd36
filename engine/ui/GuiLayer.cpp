/*
 * Answers hit tests from the shared stack of GUI textures, so every layer gives the same result
 * for a point.
 */
#include "engine/ui/GuiLayer.h"

#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/GuiTexture.h"

namespace engine {

Object* GuiLayer::HitTest(glm::vec2 p) const {
    // The stack comes bottom first; walking it backwards makes the first match the topmost.
    std::vector<GuiTexture*> stack = GuiTexture::Stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->Contains(p)) return &(*it)->GetObject();
    return nullptr;
}

std::string GuiLayer::HitTestName(glm::vec2 p) const {
    Object* o = HitTest(p);
    return o ? o->Name() : std::string();
}

IRONHULL_REGISTER_COMPONENT(GuiLayer);

} // namespace engine
