/*
 * Reads one burrow group from data, its kind checked against the bug pool names and the rest
 * through GroupFields.
 */
#include "game/core/waves/Burrowee.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/waves/GroupFields.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Burrowee, [](Burrowee& c, FieldReader& f) {
    f("pool", c.pool, kBugPoolNames);
    GroupFields::Read(f, c);
});

} // namespace game
