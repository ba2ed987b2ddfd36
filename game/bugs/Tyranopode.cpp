/*
 * Instantiates the elite template for the Tyranopode's values here, and registers it so that
 * templates can create and fill it.
 */
#include "game/bugs/Tyranopode.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/EliteTemplateImpl.h"

namespace game {

template class EliteTemplate<TyranopodeValues>;

IRONHULL_REGISTER_COMPONENT(Tyranopode,
                            [](EliteTemplate<TyranopodeValues>& c, FieldReader& f) { Tyranopode::ReadFields(c, f); });

} // namespace game
