#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Code-point arithmetic on UTF-8 strings. Player names come from the keyboard and from the
// leaderboard, so limits are counted in characters, never in bytes, and a cut never splits one.
struct Utf8 {
    // Continuation bytes (10xxxxxx) do not start a code point; every other byte does. Keyboard text
    // is well formed; broken input never makes these read or cut outside the string.
    static size_t Length(std::string_view s);
    // Removes the last code point; false when the string was empty.
    static bool PopBack(std::string& s);
    // Keeps at most `maxCodePoints` code points.
    static void Truncate(std::string& s, size_t maxCodePoints);
};

} // namespace engine
