/*
 * Compiles the creature template for the Scout's values and registers it during static
 * initialisation.
 */
#include "game/bugs/Scout.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<ScoutValues>;

namespace {
[[maybe_unused]] const bool registered = Scout::Register("Scout");
} // namespace

} // namespace game
