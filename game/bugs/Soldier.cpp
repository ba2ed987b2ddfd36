/*
 * Generates the Soldier's code from the creature template and registers it during static
 * initialisation.
 */
#include "game/bugs/Soldier.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<SoldierValues>;

namespace {
[[maybe_unused]] const bool registered = Soldier::Register("Soldier");
} // namespace

} // namespace game
