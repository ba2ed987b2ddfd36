#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class Spawner;

// The waves of a level script and the loop that runs them: announce, start, wait 5 s, wait until the
// field is clear, wait the wave's pause, next. A plain part of each level script.
class LevelWaves {
public:
    // Every wave under `script`, in hierarchy order, shuffled when asked (static waves stay put).
    void Collect(const engine::Object& script, bool shuffle);
    // Runs on the script's object; its waits are game time, so the pause holds them.
    engine::Routine Run();

    // The waves in run order.
    std::vector<engine::Ref<Spawner>> spawner;
    // Each wave's pause bounds, copied when collected: a wave removes its own object when it is done,
    // before the pause that follows it is drawn.
    std::vector<glm::vec2> delayWhenFinished;
};

} // namespace game
