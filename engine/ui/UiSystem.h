#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/UiFrame.h"

namespace engine {

class Canvas;
class Object;
class Widget;

// Runs the screens in the frame: lays out every active canvas, dispatches pointers and typed text to
// the controls in the UI event phase, advances the screen animations in the animation phase (in real
// time) and queues the canvases' quads in the render phase, before the GUI pass.
//
// Screen quads are layered so that canvases stack by sort order (a canvas's layer is its sort
// order), the GUI-layer textures lie above every canvas and the GUI pass above those.
class UiSystem {
public:
    static constexpr double kGuiTextureLayer = 1.0e6;

    // Lays out every active canvas at the current screen size. The frame calls it before hit tests
    // and before drawing; tests and game code may call it to read fresh rectangles.
    static void Layout();
    // Room for a layout of `elements` objects under `canvases` root canvases, taken at a level's start:
    // a screen bigger than any before, first laid out in play, then finds it. Memory only.
    static void ReserveLayout(size_t elements, size_t canvases);
    // The element's place from the last layout, or null when it was not under an active canvas.
    static const UiFrame* FrameOf(const Object& object);
    // Screen pixels per reference unit of the canvas the object was laid out under (1 when none).
    static float ScaleOf(const Object& object);

    // The control a pointer at a screen point (pixels, bottom left) would reach: the topmost canvas
    // first, and within a canvas the element drawn last; only active, enabled, interactable controls
    // count, and an image that blocks pointers stops the search. Null when nothing takes it.
    static Widget* HitTest(glm::vec2 screenPoint);

    // The frame's steps, in their phases.
    static void DispatchEvents();
    static void AdvanceAnimations();
    static void Draw();

    static void Reset();
};

} // namespace engine
