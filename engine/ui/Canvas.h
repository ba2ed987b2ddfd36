#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A screen-space canvas: the root of one screen's UI. Its elements are laid out in the reference
// resolution and scaled to the screen by one factor, chosen to match the screen's height (the
// default: the game is played in landscape, and a wider screen shows more room at the sides, where
// the elements anchored to the edges stay) or its width. Canvases stack by sort order, higher on
// top; equal orders stack in creation order, later on top.
class Canvas : public Component {
public:
    enum class Match { Height, Width };

    glm::vec2 referenceResolution{1280.f, 720.f};
    Match match = Match::Height;
    // -32768 to 32767.
    int sortOrder = 0;

    // Screen pixels per reference unit at the current screen size.
    float Scale() const;

    void OnCreate() override;
    void OnDestroy() override;

    // Every canvas that exists, in creation order, active or not.
    static const std::vector<Canvas*>& All();
    // The canvas an object is drawn under: the nearest canvas at or above it, or null.
    static Canvas* Of(const class Object& object);
};

} // namespace engine
