/*
 * Reads a pool record from data, matching the kind against the name table made from the pool list.
 */
#include "game/core/pools/PoolTemplate.h"

#include "engine/resources/FieldReader.h"

namespace game {

void ReadPoolField(engine::FieldReader& f, std::string_view field, Pool& value) {
    f(field, value, kPoolNamesInData);
}

void ReadFields(PoolTemplate& record, engine::FieldReader& f) {
    ReadPoolField(f, "pool", record.pool);
    f("dynamicObject", record.dynamicObject);
}

} // namespace game
