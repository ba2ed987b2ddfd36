#include "game/core/waves/Burrowee.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/util/DataRange.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Burrowee, [](Burrowee& c, FieldReader& f) {
    f("pool", c.pool,
      {{"Pawn", BugPool::Pawn},
       {"Soldier", BugPool::Soldier},
       {"Bomber", BugPool::Bomber},
       {"Scarab", BugPool::Scarab},
       {"Queen", BugPool::Queen},
       {"Scout", BugPool::Scout},
       {"Hauler", BugPool::Hauler},
       {"Tanker", BugPool::Tanker},
       {"Fly", BugPool::Fly},
       {"Ungoliant", BugPool::Ungoliant},
       {"Slug", BugPool::Slug},
       {"Titan", BugPool::Titan},
       {"Karkinus", BugPool::Karkinus},
       {"Tyranopode", BugPool::Tyranopode},
       {"Tuauk", BugPool::Tuauk},
       {"Deinolithe", BugPool::Deinolithe},
       {"Scorpid", BugPool::Scorpid},
       {"Kraken", BugPool::Kraken}});
    f("count", c.count)("isGroup", c.isGroup)("groupNum", c.groupNum)("rangeFromUser", c.rangeFromUser);
    f("spacing", c.spacing);
    DataRange::Read(f, "interval", c.interval);
});

} // namespace game
