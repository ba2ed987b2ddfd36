#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace engine {

// The fixed table of collision layers. A collider on layer n is seen by a query whose mask has bit n.
// Layer 0 is the default layer; the game keeps everything rays must not see there and builds its masks
// from the other names only.
class Layers {
public:
    static constexpr int kCount = 32;

    // -1 for a name that is not in the table.
    static int NameToLayer(std::string_view name);
    // Empty for a layer without a name or outside 0..31.
    static std::string_view LayerToName(int layer);

    // 1 << layer. An unknown name is a data error: it logs one line and gives 0, so a misspelt layer
    // makes a query see nothing instead of shifting by -1.
    static uint32_t Mask(std::string_view name);
    static uint32_t Mask(std::initializer_list<std::string_view> names);
};

} // namespace engine
