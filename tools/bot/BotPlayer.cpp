#include "tools/bot/BotPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "tools/bot/ScreenReader.h"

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
// A thumb keeps this far from the screen's edges, pixels; the movement thumb pushes its stick this far.
constexpr float kThumbMargin = 20.f;
constexpr float kStickPush = 50.f;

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
        // The screens take the mouse as a finger only while no finger touches the screen.
        if (lookThumb.isDown || moveThumb.isDown) {
            LiftAll();
            return;
        }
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
        // A stick ignores a touch that begins while the player cannot steer: put the thumbs back
        // once the controls return.
        LiftAll();
        return;
    }
    if (const ScreenState::Button* strike = StrikeButton(screen)) {
        Click(screen, *strike);
        return;
    }
    // A flyer too high in the sky waits for it to come lower while the bot shoots at what it can reach.
    const ScreenState::Threat* nearest = screen.pick.Followed();
    Aim(screen, nearest);
    Steer(screen, nearest);
}

void BotPlayer::Aim(const ScreenState& screen, const ScreenState::Threat* nearest) {
    ScreenState::Threat sighted;
    if (nearest) {
        sighted = *nearest;
        ScreenReader::Sight(sighted, false);
        nearest = &sighted;
    }
    glm::vec2 move(0.f);
    if (!nearest) {
        // Nothing to shoot: level the view a little above the ground ahead.
        move.y = std::clamp((-4.f - ScreenReader::Elevation()) * 4.f, -kMaxSweep, kMaxSweep);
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
        move.y = std::clamp((-4.f - ScreenReader::Elevation()) * 4.f, -kMaxSweep, kMaxSweep);
    }
    move = glm::clamp(move, glm::vec2(-kMaxSweep), glm::vec2(kMaxSweep));
    Look(screen, move);
}

void BotPlayer::Look(const ScreenState& screen, glm::vec2 pixels) {
    if (!screen.isMobile) {
        if (std::abs(pixels.x) >= 1.f || std::abs(pixels.y) >= 1.f) InputScript::MoveMouseBy(glm::round(pixels));
        return;
    }
    // The thumb rests in the lower half of the look stick: a touch that begins higher aims finely.
    const glm::vec2 screenSize(static_cast<float>(screen.width), static_cast<float>(screen.height));
    const glm::vec4 area = screen.lookStick;
    const float visibleWidth = std::min(area.x + area.z, screenSize.x) - area.x;
    const glm::vec2 rest(area.x + visibleWidth * 0.5f,
                         std::min(area.y + area.w * 0.25f, screenSize.y * 0.5f - kThumbMargin));
    if (!lookThumb.isDown) {
        if (visibleWidth <= 0.f) return;
        lookThumb.at = rest;
        lookThumb.isDown = true;
        InputScript::TouchDown(lookThumb.fingerId, rest);
        return;
    }
    if (std::abs(pixels.x) < 1.f && std::abs(pixels.y) < 1.f) return;
    const glm::vec2 to = lookThumb.at + glm::round(pixels);
    // At the screen's edge the thumb lifts and comes down again at its rest; the view does not move
    // in the frame it lands.
    const bool isOnScreen = to.x >= kThumbMargin && to.y >= kThumbMargin && to.x <= screenSize.x - kThumbMargin &&
                            to.y <= screenSize.y - kThumbMargin;
    if (!isOnScreen) {
        InputScript::TouchUp(lookThumb.fingerId, lookThumb.at);
        lookThumb.at = rest;
        InputScript::TouchDown(lookThumb.fingerId, rest);
        return;
    }
    lookThumb.at = to;
    InputScript::TouchMove(lookThumb.fingerId, to);
}

void BotPlayer::Drive(const ScreenState& screen, int way) {
    if (!screen.isMobile) {
        Hold(kKeyW, way > 0);
        Hold(kKeyS, way < 0);
        return;
    }
    if (way == 0) {
        Lift(moveThumb);
        return;
    }
    const glm::vec4 area = screen.moveStick;
    const glm::vec2 rest(area.x + area.z * 0.5f, area.y + area.w * 0.5f);
    if (!moveThumb.isDown) {
        if (area.z <= 0.f || area.w <= 0.f) return;
        moveThumb.isDown = true;
        moveThumb.at = rest;
        InputScript::TouchDown(moveThumb.fingerId, rest);
        return;
    }
    // Stick up drives where the view looks, down backs away from it.
    const glm::vec2 to = rest + glm::vec2(0.f, kStickPush * static_cast<float>(way));
    if (to != moveThumb.at) {
        moveThumb.at = to;
        InputScript::TouchMove(moveThumb.fingerId, to);
    }
}

void BotPlayer::Lift(Thumb& thumb) {
    if (!thumb.isDown) return;
    InputScript::TouchUp(thumb.fingerId, thumb.at);
    thumb.isDown = false;
}

void BotPlayer::LiftAll() {
    Lift(lookThumb);
    Lift(moveThumb);
}

void BotPlayer::Steer(const ScreenState& screen, const ScreenState::Threat* threat) {
    const float nearest = threat ? threat->distance : -1.f;
    // Close in on enemies far away, back away from those that come close: either way the turret
    // keeps facing them. With nothing about, the tank holds its course.
    const bool isFar = nearest > approachDistance;
    const bool isNear = nearest >= 0.f && nearest < kiteDistance;
    Drive(screen, isFar ? 1 : isNear ? -1 : 0);
}

} // namespace bot
