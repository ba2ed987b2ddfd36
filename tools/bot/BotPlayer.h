#pragma once

#include <glm/glm.hpp>

#include "tools/bot/ScreenState.h"

namespace bot {

// Plays like a player with a mouse and a keyboard, or with two thumbs on the touch sticks when the game
// runs as on a phone: it closes the help page, keeps the nearest enemy under the crosshair (the gun
// fires by itself when something stands in its line), backs away from enemies that come close while it
// keeps facing them, and calls down the orbital strike as soon as its button comes up. It only ever
// writes input.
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
    // A thumb on a touch stick.
    struct Thumb {
        int fingerId = 0;
        bool isDown = false;
        // Pixels from the bottom left.
        glm::vec2 at{0.f};
    };

    void Click(const ScreenState& screen, const ScreenState::Button& button);
    // The strike's button, when it is up.
    static const ScreenState::Button* StrikeButton(const ScreenState& screen);
    // Both steps follow the same threat: the nearest the gun can reach, else the nearest of all.
    void Aim(const ScreenState& screen, const ScreenState::Threat* nearest);
    void Steer(const ScreenState& screen, const ScreenState::Threat* threat);
    void Hold(int key, bool down);
    // Turns the view by `pixels` of motion: the mouse, or a drag on the look stick.
    void Look(const ScreenState& screen, glm::vec2 pixels);
    // Forward (+1), backwards (-1) or leave the heading be (0): keys, or the movement stick.
    void Drive(const ScreenState& screen, int way);
    void Lift(Thumb& thumb);
    void LiftAll();

    bool isMouseDown = false;
    // A click during play puts the pointer back where it was, so that the view swings back too.
    bool isReturningPointer = false;
    glm::vec2 pointerBeforeClick{0.f};
    int heldKeys = 0;
    Thumb lookThumb{1};
    Thumb moveThumb{2};
};

} // namespace bot
