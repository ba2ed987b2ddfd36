#include "engine/audio/MixerAudioBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kFrameBytes = 4; // 16-bit stereo
// Pitches are rounded to this step, so a random pitch per shot reuses a handful of copies.
constexpr float kPitchStep = 0.02f;
constexpr size_t kMaxPitchedCopies = 24;
// Long tracks are not copied for another pitch; they play at their own.
constexpr size_t kMaxPitchedSourceBytes = 8u << 20;

// One decoded clip in the device format, and the copies of it at other pitches.
struct MixerClip {
    Mix_Chunk* chunk = nullptr;
    // Owned samples for a resampled copy (a chunk from Mix_QuickLoad_RAW does not own them).
    std::vector<Sint16> pcm;
    std::map<int, std::shared_ptr<MixerClip>> pitched;
    ~MixerClip() {
        // Freeing a chunk halts any channel still playing it, so this is safe at any moment.
        if (chunk) Mix_FreeChunk(chunk);
    }
};

std::shared_ptr<MixerClip> Resampled(MixerClip& base, int key) {
    auto it = base.pitched.find(key);
    if (it != base.pitched.end()) return it->second;
    if (base.pitched.size() >= kMaxPitchedCopies) base.pitched.clear();
    double pitch = key * static_cast<double>(kPitchStep);
    const auto* in = reinterpret_cast<const Sint16*>(base.chunk->abuf);
    size_t frames = base.chunk->alen / kFrameBytes;
    auto outFrames = static_cast<size_t>(static_cast<double>(frames) / pitch);
    if (frames < 2 || outFrames == 0) return nullptr;
    auto copy = std::make_shared<MixerClip>();
    copy->pcm.resize(outFrames * 2);
    for (size_t i = 0; i < outFrames; ++i) {
        double at = static_cast<double>(i) * pitch;
        size_t a = std::min(static_cast<size_t>(at), frames - 1);
        size_t b = std::min(a + 1, frames - 1);
        double f = at - static_cast<double>(a);
        for (int c = 0; c < 2; ++c) {
            double v = in[a * 2 + c] * (1.0 - f) + in[b * 2 + c] * f;
            copy->pcm[i * 2 + c] = static_cast<Sint16>(std::lround(v));
        }
    }
    copy->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(copy->pcm.data()),
                                    static_cast<Uint32>(copy->pcm.size() * sizeof(Sint16)));
    if (!copy->chunk) return nullptr;
    base.pitched[key] = copy;
    return copy;
}

} // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_OPUS);
    // No format changes allowed: SDL converts for the device, so every chunk is 16-bit stereo.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
    Mix_AllocateChannels(kChannels);
    backend->channels.resize(kChannels);
    return backend;
}

MixerAudioBackend::~MixerAudioBackend() {
    StopAll();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<AudioBackend::Loaded> MixerAudioBackend::Load(const std::filesystem::path& file) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) return std::nullopt;
    auto clip = std::make_shared<MixerClip>();
    clip->chunk = chunk;
    Loaded loaded;
    loaded.length = static_cast<double>(chunk->alen) / kFrameBytes / kFrequency;
    loaded.bytes = chunk->alen;
    loaded.samples = clip;
    return loaded;
}

int MixerAudioBackend::ChannelOf(int voice) const {
    if (voice <= 0) return -1;
    for (size_t c = 0; c < channels.size(); ++c)
        if (channels[c].voice == voice) return static_cast<int>(c);
    return -1;
}

int MixerAudioBackend::Start(const std::shared_ptr<void>& samples, double, float pitch, bool loop,
                             const Mix& mix) {
    if (!samples) return 0;
    auto clip = std::static_pointer_cast<MixerClip>(samples);
    int key = static_cast<int>(std::lround(pitch / kPitchStep));
    if (key != static_cast<int>(std::lround(1.f / kPitchStep)) && key > 0 &&
        clip->chunk->alen <= kMaxPitchedSourceBytes) {
        if (auto copy = Resampled(*clip, key)) clip = copy;
    }
    // A channel is free once its voice has finished; only this backend ever starts one.
    int channel = -1;
    for (size_t c = 0; c < channels.size(); ++c) {
        if (channels[c].voice == 0 || !Mix_Playing(static_cast<int>(c))) {
            channel = static_cast<int>(c);
            break;
        }
    }
    if (channel < 0) return 0;
    Channel& ch = channels[static_cast<size_t>(channel)];
    ch.voice = 0;
    ch.hold.reset();
    // Level and pan go on before the first sample is mixed.
    Apply(channel, mix, true);
    if (Mix_PlayChannel(channel, clip->chunk, loop ? -1 : 0) < 0) return 0;
    ch.voice = nextVoice++;
    if (nextVoice <= 0) nextVoice = 1;
    ch.hold = clip;
    return ch.voice;
}

void MixerAudioBackend::Apply(int channel, const Mix& mix, bool force) {
    Channel& ch = channels[static_cast<size_t>(channel)];
    if (!force && ch.mix == mix) return;
    float gain = std::isfinite(mix.gain) ? std::clamp(mix.gain, 0.f, 1.f) : 0.f;
    Mix_Volume(channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
    if (mix.positioned)
        Mix_SetPosition(channel, mix.angle, mix.distance);
    else if (force || ch.mix.positioned)
        Mix_SetPosition(channel, 0, 0);
    ch.mix = mix;
}

void MixerAudioBackend::SetMix(int voice, const Mix& mix) {
    int c = ChannelOf(voice);
    if (c >= 0) Apply(c, mix, false);
}

void MixerAudioBackend::Stop(int voice) {
    int c = ChannelOf(voice);
    if (c < 0) return;
    Mix_HaltChannel(c);
    channels[static_cast<size_t>(c)].voice = 0;
    channels[static_cast<size_t>(c)].hold.reset();
}

bool MixerAudioBackend::IsSounding(int voice) {
    int c = ChannelOf(voice);
    if (c < 0) return false;
    if (Mix_Playing(c) != 0) return true;
    // Finished: let go of the samples now, so a long track's memory goes with its last voice.
    channels[static_cast<size_t>(c)].voice = 0;
    channels[static_cast<size_t>(c)].hold.reset();
    return false;
}

void MixerAudioBackend::SetPaused(bool paused) {
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void MixerAudioBackend::StopAll() {
    Mix_HaltChannel(-1);
    for (Channel& ch : channels) {
        ch.voice = 0;
        ch.hold.reset();
    }
}

} // namespace engine
