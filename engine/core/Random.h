#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// The one generator the whole game draws from. Every call consumes exactly one draw whatever its
// bounds, so a seeded run replays the same way even where bounds come out equal or NaN.
class Random {
public:
    // Uniform in [a, b); b <= a gives a.
    static int Int(int a, int b);
    // a + u * (b - a) with u uniform in [0, 1], both ends reachable.
    static float Float(float a, float b);
    // u uniform in [0, 1].
    static float Value();

    static void Seed(uint64_t seed);
    // Tests may replace the source of raw 32-bit draws; an empty function restores the generator.
    static void SetSource(std::function<uint32_t()> source);
    static void Reset();

private:
    static uint32_t Next();
};

} // namespace engine
