/*
 * Compiles the elite template for the Kraken values here and registers the component with its
 * field reader.
 */
#include "game/bugs/Kraken.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/EliteTemplateImpl.h"

namespace game {

template class EliteTemplate<KrakenValues>;

IRONHULL_REGISTER_COMPONENT(Kraken,
                            [](EliteTemplate<KrakenValues>& c, FieldReader& f) { Kraken::ReadFields(c, f); });

} // namespace game
