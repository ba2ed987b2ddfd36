#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// Plays through SDL_mixer on the system's audio device. Each voice takes one mixer channel; clips are
// decoded whole into the device format (16-bit stereo), and a voice at another pitch plays a
// resampled copy, since the mixer has no pitch of its own.
class MixerAudioBackend : public AudioBackend {
public:
    static constexpr int kChannels = 64;
    static constexpr int kFrequency = 48000;

    // Empty, with the reason in `error`, when the device cannot be opened.
    static std::unique_ptr<MixerAudioBackend> Open(std::string& error);
    ~MixerAudioBackend() override;

    bool IsSilent() const override { return false; }
    std::optional<Loaded> Load(const std::filesystem::path& file) override;
    int Start(const std::shared_ptr<void>& samples, double length, float pitch, bool loop,
              const Mix& mix) override;
    void SetMix(int voice, const Mix& mix) override;
    void Stop(int voice) override;
    bool IsSounding(int voice) override;
    double Time(int) override { return -1.0; }
    void SetPaused(bool paused) override;
    void Advance(double) override {}
    void StopAll() override;

private:
    MixerAudioBackend() = default;
    struct Channel {
        int voice = 0;
        std::shared_ptr<void> hold;
        Mix mix;
    };
    // The channel a live voice plays on, or -1.
    int ChannelOf(int voice) const;
    void Apply(int channel, const Mix& mix, bool force);

    std::vector<Channel> channels;
    int nextVoice = 1;
};

} // namespace engine
