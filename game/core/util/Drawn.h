#pragma once

#include "engine/core/World.h"

namespace game {

// False while the frames are not drawn: the bot's headless runs. What only shows and nothing in the
// game reads (flying chunks, spinning wheels, the radar's blips, arrows and fading rings, the hull's
// lamps, the scope's frame, where the markers stand, which way the warning arrows point) is left out
// then; everything that decides the play still runs, random draws included.
inline bool IsDrawn() {
    return engine::World::IsPhaseEnabled(engine::World::Phase::Render);
}

} // namespace game
