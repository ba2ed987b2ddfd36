#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioClip;
}

namespace game {

// The ending scene's sequence: the ending music, then the ending, game-complete, credits and
// score-submit screens in turn, each waiting until the player has closed the one before.
class Ending : public engine::Component {
public:
    // The ending music.
    engine::AudioClip* music1 = nullptr;

    void OnStart() override;

private:
    engine::Routine Play();
};

} // namespace game
