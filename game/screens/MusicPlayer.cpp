/*
 * Plays one clip through an audio source and ends by destroying its own object. Init starts
 * playback and, for a clip played once, a routine that polls for its end. Fade-out requests and
 * scene loads lead to the same Destroy, at once or when the volume has run out.
 */
#include "game/screens/MusicPlayer.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(MusicPlayer, [](MusicPlayer& c, FieldReader& f) {
    f("go", c.go)("aud", c.aud)("destroyOnNewSceneLoad", c.destroyOnNewSceneLoad);
    f("fadeoutOnNewSceneLoad", c.fadeoutOnNewSceneLoad);
});

namespace {
// The current clip is static and outlives the players, so a statics reset has to clear it.
const bool kStaticsRegistered = (engine::Statics::OnReset([] { MusicPlayer::curAudioClip = nullptr; }), true);
} // namespace

void MusicPlayer::OnCreate() {
    (void)kStaticsRegistered;
    // References left empty in the component's data fall back to this object and its own audio
    // source.
    if (!go) go = engine::Ref<engine::Object>(&GetObject());
    if (!aud) aud = GetComponent<engine::AudioSource>();
    engine::World::SubscribeAfterLoad(this, [this] { OnSceneLoaded(); });
}

void MusicPlayer::Init(engine::AudioClip* clip, bool isLoop) {
    engine::World::Keep(go.Get());
    curAudioClip = clip;
    engine::AudioSource* source = aud.Get();
    if (!source) return;
    source->SetClip(clip);
    source->loop = isLoop;
    source->SetVolume(Option::volumeBg);
    Option::AddAudBG(aud);
    // A paused game pauses the listener; music started behind the pause screen must still sound.
    engine::Audio::SetListenerPaused(false);
    source->Play();
    if (!isLoop) StartRoutine(WatchEnd());
}

void MusicPlayer::FadeOutRoutine() {
    StartRoutine(FadeOutSteps());
}

void MusicPlayer::FadeOut() {
    FadeOutRoutine();
}

engine::Routine MusicPlayer::FadeOutSteps() {
    setout = true;
    for (;;) {
        engine::AudioSource* source = aud.Get();
        if (!source || source->volume <= 0.f) {
            Destroy();
            co_return;
        }
        // The volume loses one unit per second of game time, so a start at 0.5 is silent after
        // about half a second.
        source->SetVolume(source->volume - engine::Clock::DeltaTime());
        co_await engine::NextFrame();
    }
}

engine::Routine MusicPlayer::WatchEnd() {
    for (;;) {
        const engine::AudioSource* source = aud.Get();
        if (!source || !source->IsPlaying()) {
            Destroy();
            co_return;
        }
        // Checking once a second is enough here; the player may linger for up to about a second
        // after its clip ends.
        co_await engine::Seconds(1.f);
    }
}

void MusicPlayer::Destroy() {
    Manager::RemoveMusic(this);
    if (engine::Object* o = go.Get()) engine::World::Destroy(o);
}

void MusicPlayer::OnSceneLoaded() {
    // Destruction takes precedence: with both flags set, the music stops at once and no fade is
    // started.
    if (destroyOnNewSceneLoad) {
        Destroy();
        return;
    }
    if (fadeoutOnNewSceneLoad) setout = true;
    if (setout) FadeOutRoutine();
}

} // namespace game
