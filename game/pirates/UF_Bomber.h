#pragma once

#include "game/pirates/PirateShip.h"

namespace game {

// The pirate bomber: it passes low over its target laying missile salvos, and goes down with a heavy
// blast. Every bomber kind (UF_Bomber21, 8 and 17) is this class on its own template.
using UF_Bomber = PirateShip<BomberValues>;

} // namespace game
