#include "tools/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

namespace bot {

namespace {

using engine::InputScript;
using engine::Key;
using engine::MouseButton;

constexpr int kKeyW = 1;
constexpr int kKeyS = 2;
constexpr int kKeyA = 4;
constexpr int kKeyD = 8;

Key KeyOf(int bit) {
    switch (bit) {
    case kKeyW:
        return Key::W;
    case kKeyS:
        return Key::S;
    case kKeyA:
        return Key::A;
    default:
        return Key::D;
    }
}

// The most the hand moves the mouse in one frame, pixels.
constexpr float kMaxSweep = 60.f;
// What a player learns of the view: the gun's line runs this far below the sight's, and the view is
// this many degrees high.
constexpr float kGunBelowSight = 2.2f;
constexpr float kViewHeightDegrees = 60.f;
// The view, and the gun with it, pitches up to 35 degrees: a flyer higher than that in the sky can not
// be hit from here, and the bot waits for it to come lower while it shoots at what it can reach.
constexpr float kReachableElevation = 33.f;

// The nearest threat the gun can reach, else the nearest of all; null without any.
const ScreenState::Threat* NearestThreat(const ScreenState& screen) {
    const ScreenState::Threat* nearest = nullptr;
    const ScreenState::Threat* reachable = nullptr;
    for (const ScreenState::Threat& t : screen.threats) {
        if (!nearest || t.distance < nearest->distance) nearest = &t;
        if (t.elevation < kReachableElevation && (!reachable || t.distance < reachable->distance)) reachable = &t;
    }
    return reachable ? reachable : nearest;
}

} // namespace

void BotPlayer::Hold(int key, bool down) {
    const bool isDown = (heldKeys & key) != 0;
    if (down == isDown) return;
    if (down) {
        InputScript::PressKey(KeyOf(key));
        heldKeys |= key;
    } else {
        InputScript::ReleaseKey(KeyOf(key));
        heldKeys &= ~key;
    }
}

void BotPlayer::Click(const ScreenState& screen, const ScreenState::Button& button) {
    // Screen rectangles count from the top; the pointer from the bottom.
    const glm::vec2 c = button.Centre();
    InputScript::MoveMouseTo(glm::vec2(c.x, static_cast<float>(screen.height) - c.y));
    InputScript::PressMouseButton(MouseButton::Left);
    isMouseDown = true;
}

void BotPlayer::Step(const ScreenState& screen) {
    if (isMouseDown) {
        InputScript::ReleaseMouseButton(MouseButton::Left);
        isMouseDown = false;
        return;
    }
    if (screen.isHelpShown) {
        for (const ScreenState::Button& b : screen.buttons)
            if (b.label == "CLOSE") {
                Click(screen, b);
                return;
            }
        return;
    }
    if (!screen.canControl) {
        for (int key : {kKeyW, kKeyS, kKeyA, kKeyD})
            Hold(key, false);
        return;
    }
    Aim(screen);
    Steer(screen);
}

void BotPlayer::Aim(const ScreenState& screen) {
    const ScreenState::Threat* nearest = NearestThreat(screen);
    glm::vec2 move(0.f);
    if (!nearest) {
        // Nothing to shoot: level the view a little above the ground ahead.
        move.y = std::clamp((-4.f - screen.elevation) * 4.f, -kMaxSweep, kMaxSweep);
    } else if (nearest->isOnScreen) {
        // The gun sits below the sight line, and its shells fly parallel to it: a target is hit when it
        // stands that far below the crosshair, which is less of the view the further away it is.
        const float below =
            glm::degrees(std::atan(kGunBelowSight / std::max(nearest->distance, 1.f))) / kViewHeightDegrees;
        const glm::vec2 error = nearest->viewport - glm::vec2(0.5f, 0.5f - below);
        move = glm::vec2(error.x * static_cast<float>(screen.width),
                         error.y * static_cast<float>(screen.height)) *
               0.35f;
    } else {
        // Behind or beside the view: swing towards the radar blip.
        move.x = nearest->bearing > 0.f ? kMaxSweep : -kMaxSweep;
        move.y = std::clamp((-4.f - screen.elevation) * 4.f, -kMaxSweep, kMaxSweep);
    }
    move = glm::clamp(move, glm::vec2(-kMaxSweep), glm::vec2(kMaxSweep));
    if (std::abs(move.x) >= 1.f || std::abs(move.y) >= 1.f) InputScript::MoveMouseBy(glm::round(move));
}

void BotPlayer::Steer(const ScreenState& screen) {
    const ScreenState::Threat* threat = NearestThreat(screen);
    const float nearest = threat ? threat->distance : -1.f;
    // Close in on enemies far away, back away from those that come close: either way the turret
    // keeps facing them. With nothing about, the tank holds its course.
    Hold(kKeyW, nearest > approachDistance);
    Hold(kKeyS, nearest >= 0.f && nearest < kiteDistance);
}

} // namespace bot
