/*
 * Compiles the shared creature template for the Hauler's values and registers it too.
 */
#include "game/bugs/Hauler.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<HaulerValues>;

namespace {
[[maybe_unused]] const bool registered = Hauler::Register("Hauler");
} // namespace

} // namespace game
