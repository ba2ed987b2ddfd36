#pragma once

#include <string_view>

namespace game {

// Diagnostics that would flood the game's log (a check made every frame of contact): they are
// written only while switched on, behind a prefix of their own.
class DebugLog {
public:
    static constexpr std::string_view kPrefix = "debug: ";

    static void Write(std::string_view line);
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
};

} // namespace game
