#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/core/levels/LevelWaves.h"

namespace engine {
class AudioClip;
}

namespace game {

// A numbered level that first shows a help page: the pause key, the level briefing and the first
// screen wait until the player has closed it, then the waves run as in any level.
//
// Data form: { "type": "LevelHelp", "music1": "Battle 1", "helpIndex": 0 }, with the waves as children.
class LevelHelp : public engine::Component {
public:
    void OnStart() override;
    void Init();
    engine::Routine Process();

    LevelWaves waves;
    engine::AudioClip* music1 = nullptr;
    // The help screen's page, from 0.
    int helpIndex = 0;
};

} // namespace game
