#include "game/screens/MusicPlayer.h"

namespace game {

void MusicPlayer::Init(engine::AudioClip*, bool) {
    // not built yet
}

void MusicPlayer::FadeOut() {
    // not built yet
}

} // namespace game
