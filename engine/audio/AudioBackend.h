#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace engine {

// What actually makes (or pretends to make) the sound. Audio keeps the voices and their owners; a
// backend only starts, mixes, stops and reports on them. Everything runs on the main thread.
class AudioBackend {
public:
    struct Loaded {
        double length = 0.0;
        // The backend's decoded samples; empty when it needs none.
        std::shared_ptr<void> samples;
        size_t bytes = 0;
    };
    // Gain covers the source's volume; a positioned voice is further panned and attenuated.
    struct Mix {
        float gain = 1.f;
        bool positioned = false;
        // Degrees clockwise from straight ahead, 0 to 359.
        int16_t angle = 0;
        // 0 = full level, 255 = silent.
        uint8_t distance = 0;
        bool operator==(const Mix&) const = default;
    };

    virtual ~AudioBackend() = default;

    virtual bool IsSilent() const = 0;
    // Empty when the file cannot be read or decoded.
    virtual std::optional<Loaded> Load(const std::filesystem::path& file) = 0;
    // Starts a voice at once and returns its id, or 0 when it cannot play (no samples, no channel).
    virtual int Start(const std::shared_ptr<void>& samples, double length, float pitch, bool loop,
                      const Mix& mix) = 0;
    virtual void SetMix(int voice, const Mix& mix) = 0;
    virtual void Stop(int voice) = 0;
    // True while it sounds, and while it is paused in mid-play.
    virtual bool IsSounding(int voice) = 0;
    // Seconds into the clip, where the backend knows it; negative otherwise.
    virtual double Time(int voice) = 0;
    virtual void SetPaused(bool paused) = 0;
    // Real seconds since the previous frame.
    virtual void Advance(double realDelta) = 0;
    virtual void StopAll() = 0;
};

} // namespace engine
