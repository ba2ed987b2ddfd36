/*
 * Turns raw 32-bit draws into the engine's random numbers. The draws come from one process-wide
 * PCG32 state, or from a replacement function while one is set. Int and Float scale a single draw
 * and never retry.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {
constexpr uint64_t kDefaultSeed = 0x1badb002u;

// PCG32: small state, fast, and its output is fixed by its definition, so seeded runs agree
// across compilers and standard libraries.
struct Pcg32 {
    uint64_t state = 0;
    uint64_t inc = 0;
    void Seed(uint64_t seed) {
        state = 0;
        // The increment must be odd for the state to run through its full period.
        inc = (seed << 1u) | 1u;
        Next();
        state += seed;
        Next();
    }
    uint32_t Next() {
        uint64_t old = state;
        state = old * 6364136223846793005ULL + inc;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        // The mask turns a left shift by 32, undefined when rot is 0, into a shift by 0.
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

struct RandomState {
    Pcg32 pcg;
    std::function<uint32_t()> source;
    RandomState() { pcg.Seed(kDefaultSeed); }
};

RandomState& State() {
    static RandomState state;
    return state;
}
} // namespace

uint32_t Random::Next() {
    RandomState& s = State();
    return s.source ? s.source() : s.pcg.Next();
}

int Random::Int(int a, int b) {
    uint32_t draw = Next();
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // The top half of the product is below span, so b is never returned: a = -3, b = 7 and draw
    // 0x80000000 give offset 5, hence 2.
    uint64_t offset = (static_cast<uint64_t>(draw) * span) >> 32u;
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(offset));
}

float Random::Value() {
    // Dividing by 2^32 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(static_cast<double>(Next()) / 4294967295.0);
}

float Random::Float(float a, float b) {
    float u = Value();
    return a + u * (b - a);
}

// Leaves a replacement source in place, so the new seed shows only once that source is cleared.
void Random::Seed(uint64_t seed) { State().pcg.Seed(seed); }

void Random::SetSource(std::function<uint32_t()> source) { State().source = std::move(source); }

void Random::Reset() {
    RandomState& s = State();
    s.source = nullptr;
    s.pcg.Seed(kDefaultSeed);
}

} // namespace engine
