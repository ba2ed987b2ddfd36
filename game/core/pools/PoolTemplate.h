#pragma once

#include <string_view>

#include "game/core/pools/DynamicTemplate.h"
#include "game/core/pools/Pool.h"

namespace engine {
class FieldReader;
}

namespace game {

// Binds a pool kind to the template its instances are made from; one record per kind in the pool
// root's data.
struct PoolTemplate {
    Pool pool = Pool::Soldier;
    DynamicTemplate dynamicObject;
};

// A pool kind read by name or number, for every component that names one.
void ReadPoolField(engine::FieldReader& f, std::string_view field, Pool& value);

// Data form: { "pool": "Pawn", "dynamicObject": { "name": "Pool/Pawn" } }; the kind by name or number.
void ReadFields(PoolTemplate& record, engine::FieldReader& f);

} // namespace game
