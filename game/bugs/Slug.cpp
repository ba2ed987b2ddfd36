/*
 * Instantiates the creature template with the Slug's values and registers it before use.
 */
#include "game/bugs/Slug.h"

#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<SlugValues>;

namespace {
[[maybe_unused]] const bool registered = Slug::Register("Slug");
} // namespace

} // namespace game
