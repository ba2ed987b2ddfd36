#pragma once

#include "engine/core/Component.h"

namespace engine {
class AudioClip;
}

namespace game {

// One music track: plays across scene loads and fades itself out when asked.
class MusicPlayer : public engine::Component {
public:
    // Starts `clip`, looped or once.
    void Init(engine::AudioClip* clip, bool isLoop);
    // Starts the fade-out.
    void FadeOut();
};

} // namespace game
