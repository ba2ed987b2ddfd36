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

const ScreenState::Button* BotPlayer::StrikeButton(const ScreenState& screen) {
    for (const ScreenState::Button& b : screen.buttons)
        if (b.label == "HAMMERFALL") return &b;
    return nullptr;
}

void BotPlayer::Click(const ScreenState& screen, const ScreenState::Button& button) {
    pointerBeforeClick = engine::Input::QueuedMousePosition();
    isReturningPointer = screen.canControl;
    // Screen rectangles count from the top; the pointer from the bottom.
    const glm::vec2 c = button.Centre();
    InputScript::MoveMouseTo(glm::vec2(c.x, static_cast<float>(screen.height) - c.y));
    InputScript::PressMouseButton(MouseButton::Left);
    isMouseDown = true;
}

void BotPlayer::Step(const ScreenState& screen) {
    if (isMouseDown) {
        // Let go over the button, or the press counts for nothing.
        InputScript::ReleaseMouseButton(MouseButton::Left);
        isMouseDown = false;
        return;
    }
    if (isReturningPointer) {
        InputScript::MoveMouseTo(pointerBeforeClick);
        isReturningPointer = false;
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
    if (const ScreenState::Button* strike = StrikeButton(screen)) {
        Click(screen, *strike);
        return;
    }
    Aim(screen);
    Steer(screen);
}

void BotPlayer::Aim(const ScreenState& screen) {
    const ScreenState::Threat* nearest = nullptr;
    for (const ScreenState::Threat& t : screen.threats)
        if (!nearest || t.distance < nearest->distance) nearest = &t;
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
    float nearest = -1.f;
    for (const ScreenState::Threat& t : screen.threats)
        if (nearest < 0.f || t.distance < nearest) nearest = t.distance;
    // Close in on enemies far away, back away from those that come close: either way the turret
    // keeps facing them. With nothing about, the tank holds its course.
    Hold(kKeyW, nearest > approachDistance);
    Hold(kKeyS, nearest >= 0.f && nearest < kiteDistance);
}

} // namespace bot
