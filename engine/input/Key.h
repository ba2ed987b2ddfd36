#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Physical keys, named after their place on a US layout: W A S D stay under the left hand on any
// layout.
// clang-format off
enum class Key : uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

constexpr int kKeyCount = static_cast<int>(Key::Count);

// "LeftShift", "W", "F11"...; "Unknown" for anything out of range.
std::string_view KeyName(Key key);

} // namespace engine
