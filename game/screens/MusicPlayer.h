#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

namespace game {

// One music track: plays across scene loads, removes itself when a track played once has ended, and
// fades itself out when asked. Players are never reused.
class MusicPlayer : public engine::Component {
public:
    // ---- Fields, in declared order ----
    engine::Ref<engine::Object> go;
    engine::Ref<engine::AudioSource> aud;
    // The clip started last by any player.
    static inline engine::AudioClip* curAudioClip = nullptr;
    bool destroyOnNewSceneLoad = false;
    bool fadeoutOnNewSceneLoad = false;
    // Fading out.
    bool setout = false;

    void OnCreate() override;

    // Starts `clip`, looped or once.
    void Init(engine::AudioClip* clip, bool isLoop);
    void FadeOutRoutine();
    // Starts a fade-out: the volume falls by the frame's game time each frame, then the player goes.
    void FadeOut();
    // Drops the player from the manager's list and destroys its object; a second call does nothing.
    void Destroy();

private:
    engine::Routine FadeOutSteps();
    engine::Routine WatchEnd();
    void OnSceneLoaded();
};

} // namespace game
