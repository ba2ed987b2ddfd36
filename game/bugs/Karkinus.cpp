/*
 * Compiles the elite template for the Karkinus values here and registers the component with its
 * field reader.
 */
#include "game/bugs/Karkinus.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/EliteTemplateImpl.h"

namespace game {

template class EliteTemplate<KarkinusValues>;

IRONHULL_REGISTER_COMPONENT(Karkinus,
                            [](EliteTemplate<KarkinusValues>& c, FieldReader& f) { Karkinus::ReadFields(c, f); });

} // namespace game
