#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace engine {

// The standard string hash taken over a view, so that a map keyed by strings is searched with a
// caller's view (`std::equal_to<>` beside it) and no string is made for the look-up.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

} // namespace engine
