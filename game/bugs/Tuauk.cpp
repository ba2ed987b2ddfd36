/*
 * Compiles the elite template for the Tuauk's values and registers it with the reader for its
 * fields.
 */
#include "game/bugs/Tuauk.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/EliteTemplateImpl.h"

namespace game {

template class EliteTemplate<TuaukValues>;

IRONHULL_REGISTER_COMPONENT(Tuauk,
                            [](EliteTemplate<TuaukValues>& c, FieldReader& f) { Tuauk::ReadFields(c, f); });

} // namespace game
