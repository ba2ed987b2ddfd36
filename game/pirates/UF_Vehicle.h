#pragma once

#include "game/pirates/GroundMachine.h"

namespace game {

// The pirates' wheeled tank: it keeps its distance on the ground, turns its turret on the target and
// fires missile salvos. Every kind (UF_Vehicle4, 12 and 17) is this class on its own template.
using UF_Vehicle = GroundMachine<VehicleValues>;

} // namespace game
