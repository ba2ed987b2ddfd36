/*
 * Instantiates the creature template for the Bomber's values and registers it during static
 * initialization.
 */
#include "game/bugs/Bomber.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<BomberValues>;

namespace {
[[maybe_unused]] const bool registered = Bomber::Register("Bomber");
} // namespace

} // namespace game
