#pragma once

#include "game/pirates/GroundMachine.h"
#include "game/pirates/MonoWheel_Actions.h"

namespace game {

// The one-wheeled robot: it rolls like the wheeled tank but has no turret; it turns to face its
// target when it stands, and fires only then. Its range is redrawn at every re-targeting pass.
using UF_MonoWheel = GroundMachine<MonoWheelValues>;

} // namespace game
