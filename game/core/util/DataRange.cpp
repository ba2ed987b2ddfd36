/*
 * Reads [lower, upper] pairs from data and fails the reader when the bounds are reversed. The int
 * and double overloads share a template that checks a temporary list before touching the caller's
 * value.
 */
#include "game/core/util/DataRange.h"

#include <string>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/resources/FieldReader.h"

namespace game {

namespace {

std::string Reversed(std::string_view field) {
    return std::string(field) + ": the lower bound is above the upper one";
}

} // namespace

void DataRange::Read(engine::FieldReader& f, std::string_view field, glm::vec2& value) {
    f(field, value);
    // An earlier failure is left as it is. The value has already been read into place by now,
    // unlike in ReadPair.
    if (!f.Failed() && value.x > value.y) f.Fail(Reversed(field));
}

namespace {

template <class T> void ReadPair(engine::FieldReader& f, std::string_view field, std::array<T, 2>& value) {
    // A missing field is no error: the caller's default stays.
    if (!f.Has(field)) return;
    // Read with every unit made in play: the list's memory is recycled.
    engine::ListVector<T> pair;
    f(field, pair);
    if (f.Failed()) return;
    // Checked before the bounds, which index both entries.
    if (pair.size() != 2) {
        f.Fail(std::string(field) + ": expected [lower, upper]");
        return;
    }
    if (pair[0] > pair[1]) {
        f.Fail(Reversed(field));
        return;
    }
    value = {pair[0], pair[1]};
}

} // namespace

void DataRange::Read(engine::FieldReader& f, std::string_view field, std::array<int, 2>& value) {
    ReadPair(f, field, value);
}

void DataRange::Read(engine::FieldReader& f, std::string_view field, std::array<double, 2>& value) {
    ReadPair(f, field, value);
}

} // namespace game
