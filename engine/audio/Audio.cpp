#include "engine/audio/Audio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct Voice {
    int backendVoice = 0;
    AudioClip* clip = nullptr;
    // Keeps a long clip's samples alive while it plays.
    std::shared_ptr<void> samples;
    Ref<AudioSource> owner;
    Handle ownerHandle;
    bool isOneShot = false;
    bool isAtPoint = false;
    glm::vec3 point{0.f};
    float volumeScale = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool isWaiting = false;
    AudioBackend::Mix mix;
    float spatialGain = 1.f;
    // The mix was last worked out with no place to hear it from, for its source at this volume (its
    // bits): while both still hold, it stands as it is.
    bool isPlainMix = false;
    uint32_t plainMixVolume = 0;
};

struct State {
    // Room for the most voices at once, so that a sound started in play never grows the list.
    State() { voices.reserve(Audio::kMaxVoices); }
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    std::vector<Voice> voices;
    bool paused = false;
    Ref<Node> listener;
    bool loggedVoiceLimit = false;
    bool loggedDeviceFailure = false;
};

// Never destroyed: the mixer must not be torn down by static destructors at exit.
State& S() {
    static State& state = *new State;
    return state;
}

[[maybe_unused]] const bool registered = [] {
    World::AddPhaseCallback(World::Phase::AfterFrame, [] { Audio::Update(); });
    Statics::OnReset([] { Audio::Reset(); });
    return true;
}();

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

float SourceGain(const Voice& v, const AudioSource* owner) {
    float base = 1.f;
    if (owner) base = std::clamp(Finite(owner->volume, 0.f), 0.f, 1.f);
    return base * std::max(Finite(v.volumeScale, 0.f), 0.f);
}

bool IsSpatial(const Voice& v, const AudioSource* owner) {
    return v.isAtPoint || (owner && owner->spatial);
}

// Where a spatial voice is heard from. Out of line: most voices of a frame are not spatial, or there is
// no listener, and their mix is a few loads and a product.
[[gnu::noinline]] void PlaceInMix(AudioBackend::Mix& m, Voice& v, const AudioSource* owner, const Node* listener) {
    glm::vec3 at = v.isAtPoint ? v.point : owner->GetNode().Position();
    Audio::Spatial s = Audio::Spatialize(listener->Position(), listener->Rotation(), at);
    v.spatialGain = s.gain;
    m.positioned = true;
    m.angle = static_cast<int16_t>(s.angle);
    m.distance = static_cast<uint8_t>(std::lround((1.f - std::clamp(s.gain, 0.f, 1.f)) * 255.f));
}

// The voice's mix for this moment: its source's volume, and where it is heard from. The caller hands
// in the voice's source and the listener as they stand (every voice of a frame's update is mixed for
// the same listener).
[[gnu::always_inline]] inline AudioBackend::Mix MixOf(Voice& v, const AudioSource* owner, const Node* listener) {
    AudioBackend::Mix m;
    m.gain = SourceGain(v, owner);
    v.spatialGain = 1.f;
    v.isPlainMix = false;
    if (listener && IsSpatial(v, owner)) {
        PlaceInMix(m, v, owner, listener);
    } else if (owner && !v.isAtPoint) {
        v.isPlainMix = true;
        v.plainMixVolume = std::bit_cast<uint32_t>(owner->volume);
    }
    return m;
}

// True when MixOf would give the voice's mix as it stands: it was a source's plain mix, its source is
// still not heard from a place, and its volume has not changed (the voice's own scale never does).
bool PlainMixStands(const Voice& v, const AudioSource* owner, const Node* listener) {
    return v.isPlainMix && !(listener && IsSpatial(v, owner)) &&
           std::bit_cast<uint32_t>(owner->volume) == v.plainMixVolume;
}

AudioBackend::Mix MixOf(Voice& v) {
    return MixOf(v, v.owner.Get(), S().listener.Get());
}

void StartInBackend(Voice& v) {
    AudioBackend& b = *S().backend;
    v.mix = MixOf(v);
    v.backendVoice = b.Start(v.samples, v.clip->Length(), v.pitch, v.loop, v.mix);
    v.isWaiting = false;
}

bool Owns(const Voice& v, const AudioSource& owner) {
    return !v.isAtPoint && v.ownerHandle == owner.GetHandle();
}

void StopVoice(Voice& v) {
    if (!v.isWaiting && v.backendVoice) S().backend->Stop(v.backendVoice);
    v.backendVoice = 0;
    v.isWaiting = false;
}

bool IsAlive(const Voice& v, AudioBackend& backend) {
    return v.isWaiting || (v.backendVoice && backend.IsSounding(v.backendVoice));
}

bool IsAlive(const Voice& v) {
    return IsAlive(v, *S().backend);
}

void AddVoice(Voice v) {
    State& s = S();
    if (static_cast<int>(s.voices.size()) >= Audio::kMaxVoices) {
        std::erase_if(s.voices, [](const Voice& x) { return !IsAlive(x); });
        if (static_cast<int>(s.voices.size()) >= Audio::kMaxVoices) {
            if (!s.loggedVoiceLimit)
                Log::Write("engine: more than " + std::to_string(Audio::kMaxVoices) + " voices; \"" +
                           v.clip->Name() + "\" and any further ones are dropped");
            s.loggedVoiceLimit = true;
            return;
        }
    }
    v.pitch = std::clamp(Finite(v.pitch, 1.f), Audio::kMinPitch, Audio::kMaxPitch);
    v.samples = v.clip->AcquireSamples(*s.backend);
    if (s.paused) {
        v.isWaiting = true;
    } else {
        StartInBackend(v);
        if (!v.backendVoice) return;
    }
    s.voices.push_back(std::move(v));
}

void SwitchBackend(std::unique_ptr<AudioBackend> next) {
    State& s = S();
    s.backend->StopAll();
    s.voices.clear();
    // Samples belong to the backend that decoded them; the next one decodes its own on demand.
    AudioClip::DropAllSamples();
    s.backend = std::move(next);
    s.backend->SetPaused(s.paused);
}

} // namespace

AudioBackend& Audio::Backend() {
    return *S().backend;
}

bool Audio::OpenDevice() {
    State& s = S();
    if (!s.backend->IsSilent()) return true;
    std::string error;
    auto mixer = MixerAudioBackend::Open(error);
    if (!mixer) {
        if (!s.loggedDeviceFailure)
            Log::Write("engine: no audio device (" + error + "); the game plays silent");
        s.loggedDeviceFailure = true;
        return false;
    }
    SwitchBackend(std::move(mixer));
    return true;
}

void Audio::UseSilent() {
    if (S().backend->IsSilent()) return;
    SwitchBackend(std::make_unique<SilentAudioBackend>());
}

bool Audio::IsSilent() {
    return S().backend->IsSilent();
}

void Audio::SetListenerPaused(bool paused) {
    State& s = S();
    if (s.paused == paused) return;
    s.paused = paused;
    s.backend->SetPaused(paused);
    if (paused) return;
    for (Voice& v : s.voices)
        if (v.isWaiting) StartInBackend(v);
    std::erase_if(s.voices, [](const Voice& v) { return !v.isWaiting && !v.backendVoice; });
}

bool Audio::IsListenerPaused() {
    return S().paused;
}

void Audio::SetListener(Node* node) {
    S().listener = Ref<Node>(node);
}
Node* Audio::Listener() {
    return S().listener.Get();
}

void Audio::PlayClipAtPoint(AudioClip* clip, glm::vec3 position, float volume, float pitch) {
    if (!clip || clip->IsMissing()) return;
    Voice v;
    v.clip = clip;
    v.isAtPoint = true;
    v.isOneShot = true;
    v.point = position;
    v.volumeScale = std::clamp(Finite(volume, 0.f), 0.f, 1.f);
    v.pitch = pitch;
    AddVoice(std::move(v));
}

void Audio::PlayClipAtPoint(std::string_view clip, glm::vec3 position, float volume, float pitch) {
    PlayClipAtPoint(AudioClip::Get(clip), position, volume, pitch);
}

Audio::Spatial Audio::Spatialize(glm::vec3 listenerPosition, const glm::quat& listenerRotation,
                                 glm::vec3 point) {
    Spatial out;
    glm::vec3 offset = point - listenerPosition;
    float distance = glm::length(offset);
    if (!std::isfinite(distance)) return Spatial{0.f, 0};
    if (distance > kFullLevelDistance) {
        // 1/d, shifted and scaled so it is exactly 1 at the near edge and exactly 0 at the far one.
        float far = kFullLevelDistance / kSilentDistance;
        float g = (kFullLevelDistance / distance - far) / (1.f - far);
        out.gain = std::clamp(g, 0.f, 1.f);
    }
    glm::vec3 local = glm::inverse(listenerRotation) * offset;
    if (local.x * local.x + local.z * local.z > 1e-8f) {
        float degrees = glm::degrees(std::atan2(local.x, local.z));
        int angle = static_cast<int>(std::lround(degrees));
        out.angle = ((angle % 360) + 360) % 360;
    }
    return out;
}

void Audio::StartVoice(AudioSource& owner, AudioClip* clip, bool isOneShot, float volumeScale, float pitch,
                       bool loop) {
    if (!clip || clip->IsMissing()) return;
    Voice v;
    v.clip = clip;
    v.owner = Ref<AudioSource>(&owner);
    v.ownerHandle = owner.GetHandle();
    v.isOneShot = isOneShot;
    v.volumeScale = volumeScale;
    v.pitch = pitch;
    v.loop = loop;
    AddVoice(std::move(v));
}

void Audio::StopVoices(const AudioSource& owner, bool clip, bool oneShots) {
    State& s = S();
    std::erase_if(s.voices, [&](Voice& v) {
        if (!Owns(v, owner) || (v.isOneShot ? !oneShots : !clip)) return false;
        StopVoice(v);
        return true;
    });
}

bool Audio::IsSourcePlaying(const AudioSource& owner) {
    for (const Voice& v : S().voices)
        if (Owns(v, owner) && IsAlive(v)) return true;
    return false;
}

void Audio::Remix(const AudioSource& owner) {
    State& s = S();
    for (Voice& v : s.voices) {
        if (!Owns(v, owner)) continue;
        v.mix = MixOf(v);
        if (!v.isWaiting) s.backend->SetMix(v.backendVoice, v.mix);
    }
}

void Audio::Update() {
    State& s = S();
    AudioBackend& backend = *s.backend;
    backend.Advance(static_cast<double>(Clock::UnscaledDeltaTime()));
    // Nothing in the loop moves the listener or takes a source away.
    const Node* listener = s.listener.Get();
    std::erase_if(s.voices, [&](Voice& v) {
        const AudioSource* owner = v.owner.Get();
        // A source that went away without stopping (it cannot, but a voice must never outlive it).
        bool orphan = !v.isAtPoint && !owner;
        if (orphan || !IsAlive(v, backend)) {
            StopVoice(v);
            return true;
        }
        if (PlainMixStands(v, owner, listener)) return false;
        AudioBackend::Mix m = MixOf(v, owner, listener);
        if (!(m == v.mix)) {
            v.mix = m;
            if (!v.isWaiting) backend.SetMix(v.backendVoice, m);
        }
        return false;
    });
}

std::vector<Audio::VoiceInfo> Audio::Voices() {
    State& s = S();
    std::vector<VoiceInfo> out;
    for (const Voice& v : s.voices) {
        if (!IsAlive(v)) continue;
        VoiceInfo i;
        i.clip = v.clip->Name();
        i.source = v.owner;
        i.isOneShot = v.isOneShot;
        i.isAtPoint = v.isAtPoint;
        i.isLooping = v.loop;
        i.isWaiting = v.isWaiting;
        i.pitch = v.pitch;
        i.gain = v.mix.gain;
        i.isPositioned = v.mix.positioned;
        i.spatialGain = v.spatialGain;
        i.angle = v.mix.angle;
        i.time = v.isWaiting ? 0.0 : s.backend->Time(v.backendVoice);
        out.push_back(std::move(i));
    }
    return out;
}

int Audio::VoiceCount() {
    return static_cast<int>(Voices().size());
}

void Audio::Reset() {
    State& s = S();
    s.backend->StopAll();
    s.voices.clear();
    s.paused = false;
    s.backend->SetPaused(false);
    s.listener.Reset();
    s.loggedVoiceLimit = false;
    s.loggedDeviceFailure = false;
    UseSilent();
    AudioClip::Reset();
}

} // namespace engine
