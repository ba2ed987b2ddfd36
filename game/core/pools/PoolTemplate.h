#pragma once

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

// Data form: { "pool": "Pawn", "dynamicObject": { "name": "Pool/Pawn" } }; the kind by name or number.
void ReadFields(PoolTemplate& record, engine::FieldReader& f);

} // namespace game
