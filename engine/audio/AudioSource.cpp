/*
 * Turns a component's clip, volume and pitch settings into voices that Audio keeps and mixes; the
 * source holds no playing state and asks Audio whether it sounds. Starting a voice passes CanSound
 * first, while deactivating, disabling and destroying all end in Stop. The clip's name decides
 * what plays, and the pointer beside it only saves the lookup.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"

namespace engine {

AudioClip* AudioSource::Clip() const {
    // The name may have been written directly (from data or by game code); follow it.
    if (!clip || clip->Name() != clipName) clip = AudioClip::Get(clipName);
    return clip;
}

void AudioSource::SetClip(AudioClip* c) {
    // Pointer and name change together: with the old name left, Clip() would see a mismatch and
    // fetch the old clip again.
    clip = c;
    clipName = c ? std::string_view(c->Name()) : std::string_view();
}

void AudioSource::SetClip(std::string_view name) {
    clipName = name;
    clip = nullptr;
}

void AudioSource::SetVolume(float v) {
    volume = v;
    Audio::Remix(*this);
}

bool AudioSource::CanSound() const {
    return IsActiveAndEnabled();
}

void AudioSource::Play() {
    if (!CanSound()) return;
    // Comes before the clip lookup, so Play with an empty name still ends the previous clip.
    Audio::StopVoices(*this, true, false);
    if (AudioClip* c = Clip()) Audio::StartVoice(*this, c, false, 1.f, pitch, loop);
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    if (!CanSound() || !c) return;
    Audio::StartVoice(*this, c, true, volumeScale, pitch, false);
}

void AudioSource::PlayOneShot(std::string_view name, float volumeScale) {
    PlayOneShot(AudioClip::Get(name), volumeScale);
}

void AudioSource::Stop() {
    Audio::StopVoices(*this, true, true);
}

bool AudioSource::IsPlaying() const {
    return Audio::IsSourcePlaying(*this);
}

void AudioSource::OnActivate() {
    if (playOnActivation) Play();
}

void AudioSource::OnDeactivate() {
    Stop();
}
void AudioSource::OnDestroy() {
    Stop();
}

// Enabling under an inactive object starts nothing here; that start is left to OnActivate.
void AudioSource::OnEnabledChanged() {
    if (!Enabled())
        Stop();
    else if (playOnActivation && GetObject().ActiveInHierarchy())
        Play();
}

IRONHULL_REGISTER_COMPONENT(AudioSource, [](AudioSource& c, FieldReader& f) {
    f("clip", c.clipName)("volume", c.volume)("pitch", c.pitch)("loop", c.loop)("spatial", c.spatial)(
        "playOnActivation", c.playOnActivation);
    // A misspelt clip would only ever be silent: refuse the data instead.
    if (!f.Failed() && !c.clipName.empty() && !AudioClip::Exists(c.clipName))
        f.Fail("clip: no sound \"" + c.clipName.Str() + "\" in the audio folder");
});

} // namespace engine
