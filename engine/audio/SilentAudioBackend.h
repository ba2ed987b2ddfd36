#pragma once

#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// No device, no samples, but the timing of a real one: a voice advances by real time x its pitch,
// stands still while paused, and ends after its clip's length unless it loops. Clip lengths come
// from the files' headers (WAV, Ogg Vorbis, Ogg Opus), so nothing is decoded.
class SilentAudioBackend : public AudioBackend {
public:
    SilentAudioBackend();
    bool IsSilent() const override { return true; }
    std::optional<Loaded> Load(const std::filesystem::path& file) override;
    int Start(const std::shared_ptr<void>& samples, double length, float pitch, bool loop,
              const Mix& mix) override;
    void SetMix(int voice, const Mix& mix) override;
    void Stop(int voice) override;
    bool IsSounding(int voice) override;
    double Time(int voice) override;
    void SetPaused(bool paused) override { isPaused = paused; }
    void Advance(double realDelta) override;
    void StopAll() override { voices.clear(); }

    // Seconds of sound in a WAV or Ogg file, read from its headers; empty when it is neither.
    static std::optional<double> ReadLength(const std::filesystem::path& file);
    // The same for a WAV file, taken from the sound SDL's loader decodes: what the headers must match.
    static std::optional<double> LoaderWavLength(const std::filesystem::path& file);

private:
    struct Voice {
        int id = 0;
        double time = 0.0;
        double length = 0.0;
        float pitch = 1.f;
        bool loop = false;
    };
    // Few at a time, and kept in a vector so that a sound started in play reuses the memory of the
    // ones that ended.
    std::vector<Voice> voices;
    Voice* Find(int voice);
    // Where Find looks first; only a guess, checked against the id.
    size_t nextLook = 0;
    int nextVoice = 1;
    bool isPaused = false;
};

} // namespace engine
