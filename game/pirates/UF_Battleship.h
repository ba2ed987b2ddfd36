#pragma once

#include "game/pirates/PirateShip.h"

namespace game {

// The pirate gunship: it circles its target high and wide, nose on it, and fires one missile at a
// time. Every gunship kind (UF_Battleship16, 4, 8 and 11) is this class on its own template.
using UF_Battleship = PirateShip<GunshipValues>;

} // namespace game
