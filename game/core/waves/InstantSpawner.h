#pragma once

#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class InstantSpawnee;

// The spawner of an Instant wave, on a child of the wave's object: it places each group on the
// surface near the tank, announced by a red ring on the radar, and removes the wave after the last
// group's pause.
class InstantSpawner : public engine::Component {
public:
    // Collects the groups and starts placing them.
    void Init();
    engine::Routine Spawn();

    // The groups under this spawner, in hierarchy order.
    engine::ListVector<engine::Ref<InstantSpawnee>> spawnee;
};

} // namespace game
