#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"

namespace engine {

class AudioBackend;
class AudioClip;
class AudioSource;
class Node;

// The process's voices: the clips and one-shots of every source, and the temporary voices at world
// points. Voices are mixed again every frame, so a source's volume and a moving source's position
// reach its voices at once.
//
// Until OpenDevice is called, and again after every test reset, the silent backend plays: it keeps
// time exactly like a device, without one.
class Audio {
public:
    // Opens the system's audio device through SDL_mixer. When that fails the game stays silent, with
    // one log line; it never stops the game. True when the device opened.
    static bool OpenDevice();
    static void UseSilent();
    static bool IsSilent();
    // Closes the device; call before the process ends.
    static void Shutdown() { UseSilent(); }

    // Process-wide, and kept across scene switches until resumed. Paused voices keep their place and
    // still count as playing; a voice started while paused starts on resume.
    static void SetListenerPaused(bool paused);
    static bool IsListenerPaused();

    // Spatial voices are heard from this node (the player camera); without one they play unpanned at
    // full level.
    static void SetListener(Node* node);
    static Node* Listener();

    // A voice of its own at a world point, belonging to no object; it frees itself when done.
    static void PlayClipAtPoint(AudioClip* clip, glm::vec3 position, float volume = 1.f, float pitch = 1.f);
    static void PlayClipAtPoint(std::string_view clip, glm::vec3 position, float volume = 1.f,
                                float pitch = 1.f);

    // Distance rolloff and pan of a point as heard by a listener: full level up to
    // kFullLevelDistance, an inverse-distance fall-off beyond, reaching silence at kSilentDistance.
    // The angle is clockwise from straight ahead, 0 to 359, so 90 is hard right.
    struct Spatial {
        float gain = 1.f;
        int angle = 0;
    };
    static Spatial Spatialize(glm::vec3 listenerPosition, const glm::quat& listenerRotation, glm::vec3 point);
    static constexpr float kFullLevelDistance = 10.f;
    static constexpr float kSilentDistance = 150.f;
    // Voices beyond this are dropped (logged once), as the mixer has no more channels.
    static constexpr int kMaxVoices = 64;
    // Pitch is kept within this range; outside it the mixer's copies get absurdly long or short.
    static constexpr float kMinPitch = 0.1f;
    static constexpr float kMaxPitch = 3.f;

    // What is sounding now, for tests and the debug overlay.
    struct VoiceInfo {
        std::string clip;
        Ref<AudioSource> source; // empty for a voice at a point
        bool isOneShot = false;
        bool isAtPoint = false;
        bool isLooping = false;
        // Started while the listener was paused, waiting for the resume.
        bool isWaiting = false;
        float pitch = 1.f;
        // The source's volume times the one-shot's scale.
        float gain = 1.f;
        bool isPositioned = false;
        float spatialGain = 1.f;
        int angle = 0;
        // Seconds into the clip where the backend knows it (the silent one does), else negative.
        double time = -1.0;
    };
    static std::vector<VoiceInfo> Voices();
    static int VoiceCount();

    // ---- Used by AudioSource and AudioClip ----
    static AudioBackend& Backend();
    static void StartVoice(AudioSource& owner, AudioClip* clip, bool isOneShot, float volumeScale,
                           float pitch, bool loop);
    static void StopVoices(const AudioSource& owner, bool clip, bool oneShots);
    static bool IsSourcePlaying(const AudioSource& owner);
    // Mixes the source's voices again now instead of at the end of the frame.
    static void Remix(const AudioSource& owner);

    // Once per frame, after rendering: advances the silent backend, drops finished voices, remixes.
    static void Update();
    static void Reset();
};

} // namespace engine
