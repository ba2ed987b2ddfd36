#pragma once

#include "tools/bot/ScreenState.h"

namespace bot {

// Fills a ScreenState from the running scene: the part of the game a player sees and nothing more.
class ScreenReader {
public:
    static ScreenState Read();
};

} // namespace bot
