#pragma once

#include <glm/glm.hpp>

#include "tools/bot/ScreenState.h"

namespace bot {

// Plays like a player with a mouse and a keyboard: it closes the help page, keeps the nearest enemy
// under the crosshair (the gun fires by itself when something stands in its line), backs away from
// enemies that come close while it keeps facing them, and calls down the orbital strike as soon as its
// button comes up. It only ever writes input.
class BotPlayer {
public:
    // Once a frame, before the frame is stepped.
    void Step(const ScreenState& screen);
    // A press on a screen's button is under way.
    bool IsPointing() const { return isMouseDown; }

    // Enemies nearer than this make it back away; when the nearest is further than the other, it
    // closes in.
    float kiteDistance = 30.f;
    float approachDistance = 90.f;

private:
    void Click(const ScreenState& screen, const ScreenState::Button& button);
    // The strike's button, when it is up.
    static const ScreenState::Button* StrikeButton(const ScreenState& screen);
    void Aim(const ScreenState& screen);
    void Steer(const ScreenState& screen);
    void Hold(int key, bool down);

    bool isMouseDown = false;
    // A click during play puts the pointer back where it was, so that the view swings back too.
    bool isReturningPointer = false;
    glm::vec2 pointerBeforeClick{0.f};
    int heldKeys = 0;
};

} // namespace bot
