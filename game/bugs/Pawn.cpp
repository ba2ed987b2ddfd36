/*
 * Compiles the shared creature template for the Pawn's values and registers it.
 */
#include "game/bugs/Pawn.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<PawnValues>;

namespace {
[[maybe_unused]] const bool registered = Pawn::Register("Pawn");
} // namespace

} // namespace game
