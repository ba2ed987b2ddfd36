#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace bot {

// What a player can see of the game in one frame: the screens and their buttons, the hull on the HUD,
// the enemies in view and the blips on the radar. The bot decides from this alone.
struct ScreenState {
    struct Button {
        std::string label;
        // Pixels, origin at the top left: x, y, width, height.
        glm::vec4 rect{0.f};
        glm::vec2 Centre() const { return {rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f}; }
    };
    // A live enemy out of the ground.
    struct Threat {
        // On the radar: the turn from the view's heading to the enemy, degrees, positive to the right
        // (worked out for one that is out of view, or when all of it is asked for), and its distance.
        float bearing = 0.f;
        float distance = 0.f;
        // How far it stands above the view (below it when negative).
        float rise = 0.f;
        // Degrees above the horizon seen from the view: a flyer high overhead is out of the gun's reach.
        // Worked out when asked: the bot asks it only of the threats nearest so far.
        float Elevation() const { return glm::degrees(std::atan2(rise, std::max(distance, 1e-3f))); }
        // In view: where it stands on the screen, 0 to 1 from the bottom left.
        bool isOnScreen = false;
        glm::vec2 viewport{0.5f};
        // The bearing and the place on the screen are worked out only for the threats looked at
        // closely (ScreenReader::Sight), from where the enemy was seen: the bot aims at one of them.
        bool isSighted = false;
        glm::vec3 seenAt{0.f};
    };

    // The threat the bot follows, kept as the threats are read, in the order the game lists its
    // units: the nearest the gun can reach, else the nearest of all; each the first of those as near.
    // One at or below the view's height is within reach whatever its distance; one above it while it
    // is seen less than kReachableElevation degrees up (the view, and the gun with it, pitches up to
    // 35 degrees: a flyer higher than that can not be hit from here).
    struct ThreatPick {
        static constexpr float kReachableElevation = 33.f;
        Threat nearest;
        Threat reachable;
        bool hasNearest = false;
        bool hasReachable = false;

        void Clear() { hasNearest = hasReachable = false; }
        void Offer(const Threat& t) {
            if (!hasNearest || t.distance < nearest.distance) {
                nearest = t;
                hasNearest = true;
            }
            // Its elevation is not above zero at or below the view, so it is worked out only for those
            // above.
            if ((!hasReachable || t.distance < reachable.distance) &&
                (t.rise <= 0.f || t.Elevation() < kReachableElevation)) {
                reachable = t;
                hasReachable = true;
            }
        }
        // Null without any threat.
        const Threat* Followed() const { return hasReachable ? &reachable : hasNearest ? &nearest : nullptr; }
    };

    int width = 0;
    int height = 0;
    // The player has the controls (no screen in the way, not paused, the level still running).
    bool canControl = false;
    bool isHelpShown = false;
    bool isResultShown = false;
    bool isGameOverShown = false;
    // The buttons one could press now, topmost screen first.
    std::vector<Button> buttons;
    // Every threat, listed only when the reader is asked for the list (a trace); the pick is made of
    // them all either way.
    std::vector<Threat> threats;
    ThreatPick pick;
    float hull = 0.f;
    // The game is played as on a phone: by the touch sticks, not by mouse and keys. Their touch
    // areas in pixels from the bottom left (x, y, width, height); they may run past the screen's edge.
    bool isMobile = false;
    glm::vec4 moveStick{0.f};
    glm::vec4 lookStick{0.f};
};

} // namespace bot
