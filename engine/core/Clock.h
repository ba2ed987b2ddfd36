#pragma once

#include <cstdint>

namespace engine {

// Game time (scaled, stands still at time scale 0) and real time. The world advances it once at the
// start of every frame, so every step of a frame sees the same values.
class Clock {
public:
    // The longest real frame the game ever simulates: exponential approaches with rates up to 15/s
    // stay stable below it.
    static constexpr float kMaxDelta = 0.1f;

    static double Time() { return time; }
    static float DeltaTime() { return deltaTime; }
    static float UnscaledDeltaTime() { return unscaledDeltaTime; }
    static double RealTimeSinceStartup() { return realTime; }
    static float TimeScale() { return timeScale; }
    static void SetTimeScale(float scale);
    static uint64_t FrameCount() { return frameCount; }

    // Headless runs step by a fixed delta and never read the wall clock.
    static void UseFixedDelta(double delta);
    static void UseRealTime();
    static bool IsFixed() { return fixed; }
    static double FixedDelta() { return fixedDelta; }

    // Called by the world at the start of a frame; realDelta is ignored in fixed mode.
    static void Advance(double realDelta);

    // Test support: start from a given game time.
    static void SetTime(double t);
    static void Reset();

private:
    static void Anchor();

    static inline double time = 0.0;
    static inline float deltaTime = 0.f;
    static inline float unscaledDeltaTime = 0.f;
    static inline double realTime = 0.0;
    static inline float timeScale = 1.f;
    static inline uint64_t frameCount = 0;
    static inline bool fixed = true;
    static inline double fixedDelta = 1.0 / 60.0;
    // Fixed mode computes time as anchor + steps * delta * scale, so long runs gather no rounding.
    static inline double anchorTime = 0.0;
    static inline uint64_t stepsSinceAnchor = 0;
    static inline double realAnchor = 0.0;
    static inline uint64_t realSteps = 0;
};

} // namespace engine
