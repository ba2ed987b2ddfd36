#pragma once

#include <string>
#include <string_view>

namespace engine {

// Number and name forms that the screens print.
struct TextFormat {
    // The default single-precision text form: up to 7 significant digits with trailing zeros
    // dropped, as printf's "%.7g" writes it ("7.5", "12", "1e+08").
    static std::string Float(float value);
    // Rounded to one decimal with halves going to the even neighbour, then written in the shortest
    // general form: 73.45 -> "73.4", 73.5 -> "73.5", 100 -> "100". A negative value that rounds to
    // zero prints "0", not "-0".
    static std::string OneDecimal(double value);
    // The name with every "(Clone)" taken out, wherever it occurs.
    static std::string RemoveClone(std::string_view name);
    // The same appended to `out`, whose room a caller that writes often keeps.
    static void AppendRemovingClone(std::string_view name, std::string& out);
};

} // namespace engine
