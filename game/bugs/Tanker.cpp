/*
 * Turns the creature template and the Tanker's values into one registered creature type.
 */
#include "game/bugs/Tanker.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<TankerValues>;

namespace {
[[maybe_unused]] const bool registered = Tanker::Register("Tanker");
} // namespace

} // namespace game
