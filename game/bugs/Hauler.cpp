#include "game/bugs/Hauler.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<HaulerValues>;

IRONHULL_REGISTER_COMPONENT(Hauler, [](CreatureTemplate<HaulerValues>& c, FieldReader& f) {
    Hauler::ReadFields(c, f);
});

} // namespace game
