#include "game/core/pools/PoolTemplate.h"

#include "engine/resources/FieldReader.h"

namespace game {

void ReadFields(PoolTemplate& record, engine::FieldReader& f) {
    f("pool", record.pool, kPoolNamesInData);
    f("dynamicObject", record.dynamicObject);
}

} // namespace game
