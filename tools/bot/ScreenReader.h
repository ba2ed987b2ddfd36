#pragma once

#include "tools/bot/ScreenState.h"

namespace bot {

// Fills a ScreenState from the running scene: the part of the game a player sees and nothing more.
class ScreenReader {
public:
    static ScreenState Read();
    // The same into `out`, whose lists keep their room from frame to frame; the threats are listed
    // only when `isListed` (the pick of them is made in any case).
    static void Read(ScreenState& out, bool isListed = true);
    // Fills in a threat's place on the screen, and its bearing when it is out of view or when
    // `isBearingWanted`, seen from the view as it stood when the threat was read (nothing may move in
    // between). Once is enough.
    static void Sight(ScreenState::Threat& threat, bool isBearingWanted = true);
    // The view's pitch, degrees above the horizon, as the screen read last shows it (nothing may move
    // in between): asked for only when the bot levels its view.
    static float Elevation();
};

} // namespace bot
