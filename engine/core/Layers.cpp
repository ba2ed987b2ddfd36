/*
 * Turns layer names into numbers and bit masks by a linear search of one constant table.
 */
#include "engine/core/Layers.h"

#include "engine/core/Log.h"

#include <array>
#include <string>

namespace engine {

namespace {
// The entries after "Radar" (8) are left as empty views.
constexpr std::array<std::string_view, Layers::kCount> kNames = {
    "Default", "Ground", "Obstacle", "Military", "Bug", "Pirate", "Marker", "UI", "Radar",
};
} // namespace

int Layers::NameToLayer(std::string_view name) {
    // Without this an empty name would match the first unnamed entry, 9.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (kNames[i] == name) return i;
    return -1;
}

std::string_view Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return kNames[layer];
}

uint32_t Layers::Mask(std::string_view name) {
    const int layer = NameToLayer(name);
    if (layer < 0) {
        Log::Write("engine: unknown layer \"" + std::string(name) + "\"");
        return 0;
    }
    return uint32_t{1} << layer;
}

uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names)
        mask |= Mask(name);
    // "Ground" and "Bug" give 2 | 16 = 18; an unknown name adds no bit.
    return mask;
}

} // namespace engine
