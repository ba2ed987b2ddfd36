#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Names.h"

namespace engine {

class AudioClip;

// A sound-making component: its own clip, plus any number of overlapping one-shots. A source is heard
// only while its object is active and it is enabled: deactivating or disabling it stops everything it
// plays, and Play on a silent source does nothing.
class AudioSource : public Component {
public:
    // ---- Set from data ----
    // Units made all through play read it from their data: kept, so that their copies cost nothing.
    KeptText clipName;
    // 0 to 1; applies live to the clip and to every one-shot.
    float volume = 1.f;
    // Taken when a voice starts.
    float pitch = 1.f;
    bool loop = false;
    // Heard from the listener's position: fades with distance and pans by direction.
    bool spatial = false;
    bool playOnActivation = false;

    AudioClip* Clip() const;
    const std::string& ClipName() const { return clipName; }
    void SetClip(AudioClip* clip);
    void SetClip(std::string_view name);
    // The same as writing `volume`, but reaching the voices before the end of the frame.
    void SetVolume(float v);

    // Restarts the source's own clip from the start; one-shots carry on.
    void Play();
    // Adds a voice that overlaps whatever is playing. Its level is volume x volumeScale.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.f);
    void PlayOneShot(std::string_view clip, float volumeScale = 1.f);
    // Stops the clip and every one-shot.
    void Stop();
    // While the clip or any one-shot sounds, paused ones included.
    bool IsPlaying() const;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;
    void OnEnabledChanged() override;

private:
    bool CanSound() const;
    mutable AudioClip* clip = nullptr;
};

} // namespace engine
