#include "game/bugs/Soldier.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<SoldierValues>;

IRONHULL_REGISTER_COMPONENT(Soldier, [](CreatureTemplate<SoldierValues>& c, FieldReader& f) {
    Soldier::ReadFields(c, f);
});

} // namespace game
