#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/core/levels/LevelWaves.h"

namespace game {

// The endless scene's timeline: its waves once, in scene order, and no end; the tank's loss opens no
// game-over screen there.
//
// Data form: { "type": "LevelEndless" }, with the waves as children.
class LevelEndless : public engine::Component {
public:
    void OnStart() override;
    void Init();
    engine::Routine Process();

    LevelWaves waves;
};

} // namespace game
