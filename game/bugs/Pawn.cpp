#include "game/bugs/Pawn.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/bugs/CreatureTemplateImpl.h"

namespace game {

template class CreatureTemplate<PawnValues>;

IRONHULL_REGISTER_COMPONENT(Pawn,
                            [](CreatureTemplate<PawnValues>& c, FieldReader& f) { Pawn::ReadFields(c, f); });

} // namespace game
