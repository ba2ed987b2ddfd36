#include "game/core/waves/InstantSpawnee.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/core/util/DataRange.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(InstantSpawnee, [](InstantSpawnee& c, FieldReader& f) {
    f("pool", c.pool,
      {{"Asteroid", InstantPool::Asteroid},
       {"UF_HoverDrone13", InstantPool::UF_HoverDrone13},
       {"UF_Walker21", InstantPool::UF_Walker21},
       {"UF_Vehicle4", InstantPool::UF_Vehicle4},
       {"UF_Vehicle12", InstantPool::UF_Vehicle12},
       {"UF_Vehicle17", InstantPool::UF_Vehicle17},
       {"UF_Battleship16", InstantPool::UF_Battleship16},
       {"UF_Battleship4", InstantPool::UF_Battleship4},
       {"UF_Battleship8", InstantPool::UF_Battleship8},
       {"UF_Battleship11", InstantPool::UF_Battleship11},
       {"UF_Mothership7", InstantPool::UF_Mothership7},
       {"UF_Mothership21", InstantPool::UF_Mothership21},
       {"UF_MonoWheel4", InstantPool::UF_MonoWheel4},
       {"UF_BioMechanic5", InstantPool::UF_BioMechanic5},
       {"UF_Bomber21", InstantPool::UF_Bomber21},
       {"UF_Bomber8", InstantPool::UF_Bomber8},
       {"UF_Bomber17", InstantPool::UF_Bomber17},
       {"UF_Walker16", InstantPool::UF_Walker16},
       {"UF_Walker28", InstantPool::UF_Walker28}});
    f("count", c.count)("isGroup", c.isGroup)("groupNum", c.groupNum)("rangeFromUser", c.rangeFromUser);
    f("spacing", c.spacing);
    DataRange::Read(f, "interval", c.interval);
});

} // namespace game
