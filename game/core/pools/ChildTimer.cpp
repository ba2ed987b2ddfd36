/*
 * Binds the two data keys of a timed child to its fields.
 */
#include "game/core/pools/ChildTimer.h"

#include "engine/resources/FieldReader.h"

namespace game {

void ReadFields(ChildTimer& record, engine::FieldReader& f) {
    f("go", record.go)("second", record.second);
}

} // namespace game
