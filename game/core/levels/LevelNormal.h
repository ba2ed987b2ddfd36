#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/core/levels/LevelWaves.h"

namespace engine {
class AudioClip;
}

namespace game {

// The timeline of a numbered level: its music, its waves in shuffled order, then the level's end.
//
// Data form: { "type": "LevelNormal", "music1": "Battle 1" }, with the waves as children.
class LevelNormal : public engine::Component {
public:
    void OnStart() override;
    void Init();
    engine::Routine Process();

    LevelWaves waves;
    engine::AudioClip* music1 = nullptr;
};

} // namespace game
