/*
 * Compiles the shared creature template for the Fly's values and registers it.
 */
#include "game/bugs/Fly.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<FlyValues>;

namespace {
[[maybe_unused]] const bool registered = Fly::Register("Fly");
} // namespace

} // namespace game
