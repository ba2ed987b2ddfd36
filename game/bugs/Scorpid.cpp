/*
 * Compiles the elite template for the Scorpid's values and registers the result together with its
 * field reader.
 */
#include "game/bugs/Scorpid.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/EliteTemplateImpl.h"

namespace game {

template class EliteTemplate<ScorpidValues>;

IRONHULL_REGISTER_COMPONENT(Scorpid,
                            [](EliteTemplate<ScorpidValues>& c, FieldReader& f) { Scorpid::ReadFields(c, f); });

} // namespace game
