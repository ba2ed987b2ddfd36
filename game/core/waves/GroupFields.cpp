/*
 * Reads a count into a temporary and stores it only after it has passed, so a malformed or
 * negative value leaves the old one untouched.
 */
#include "game/core/waves/GroupFields.h"

#include <string>

#include "engine/resources/FieldReader.h"

namespace game {

void GroupFields::ReadCount(engine::FieldReader& f, std::string_view field, int& value) {
    if (!f.Has(field)) return;
    int read = 0;
    f(field, read);
    if (f.Failed()) return;
    if (read < 0) return f.Fail(std::string(field) + ": must be at least 0");
    value = read;
}

} // namespace game
