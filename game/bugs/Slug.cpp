#include "game/bugs/Slug.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<SlugValues>;

IRONHULL_REGISTER_COMPONENT(Slug,
                            [](CreatureTemplate<SlugValues>& c, FieldReader& f) { Slug::ReadFields(c, f); });

} // namespace game
