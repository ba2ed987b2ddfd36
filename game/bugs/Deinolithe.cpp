/*
 * Instantiates the elite template with the Deinolithe's values here and registers that component
 * together with its field reader.
 */
#include "game/bugs/Deinolithe.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/EliteTemplateImpl.h"

namespace game {

template class EliteTemplate<DeinolitheValues>;

IRONHULL_REGISTER_COMPONENT(Deinolithe,
                            [](EliteTemplate<DeinolitheValues>& c, FieldReader& f) { Deinolithe::ReadFields(c, f); });

} // namespace game
