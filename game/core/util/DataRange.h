#pragma once

#include <array>
#include <string_view>

#include <glm/glm.hpp>

namespace engine {
class FieldReader;
}

namespace game {

// The random ranges that waves and units take from data, written [lower, upper]. A pair whose lower
// bound is above its upper one is refused when the data loads, naming the field; equal bounds are
// legal and draw the bound itself.
struct DataRange {
    // Floats, both ends included when drawn.
    static void Read(engine::FieldReader& f, std::string_view field, glm::vec2& value);
    // Whole numbers, the upper end excluded when drawn.
    static void Read(engine::FieldReader& f, std::string_view field, std::array<int, 2>& value);
    // Numbers kept as written (the level table builds scene data from them), both ends included.
    static void Read(engine::FieldReader& f, std::string_view field, std::array<double, 2>& value);
};

} // namespace game
