/*
 * Reads one instant group from data: its kind by the instant pool names, the rest through
 * GroupFields.
 */
#include "game/core/waves/InstantSpawnee.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/waves/GroupFields.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(InstantSpawnee, [](InstantSpawnee& c, FieldReader& f) {
    f("pool", c.pool, kInstantPoolNames);
    GroupFields::Read(f, c);
});

} // namespace game
