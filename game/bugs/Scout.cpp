#include "game/bugs/Scout.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<ScoutValues>;

IRONHULL_REGISTER_COMPONENT(Scout, [](CreatureTemplate<ScoutValues>& c, FieldReader& f) {
    Scout::ReadFields(c, f);
});

} // namespace game
