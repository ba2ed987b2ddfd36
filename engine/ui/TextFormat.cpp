#include "engine/ui/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

std::string TextFormat::Float(float value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

std::string TextFormat::OneDecimal(double value) {
    if (!std::isfinite(value)) return Float(static_cast<float>(value));
    // Scale, round half to even, scale back: the same steps as a decimal rounding of a binary value,
    // so 0.25 (exactly 2.5 tenths) goes to 0.2 and 0.35 (just below 3.5 tenths) to 0.3.
    double tenths = std::nearbyint(value * 10.0);
    if (tenths == 0.0) tenths = 0.0; // drops the sign of -0
    double rounded = tenths / 10.0;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    return std::string(buffer, result.ptr);
}

std::string TextFormat::RemoveClone(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    AppendRemovingClone(name, out);
    return out;
}

void TextFormat::AppendRemovingClone(std::string_view name, std::string& out) {
    static constexpr std::string_view kClone = "(Clone)";
    size_t at = 0;
    while (at < name.size()) {
        size_t hit = name.find(kClone, at);
        if (hit == std::string_view::npos) {
            out.append(name.substr(at));
            break;
        }
        out.append(name.substr(at, hit - at));
        at = hit + kClone.size();
    }
}

} // namespace engine
