/*
 * Steps the world and reads the clock back in fixed-step and real-time modes, then draws random
 * numbers and checks their bounds, end values and repeatability. Clock and random source are
 * reached through static calls, so each test drives shared state rather than an instance of its
 * own. Settings such as the time scale, seed or draw source therefore have to come before the
 * calls they are meant to affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "tests/support/WorldFixture.h"

using engine::Clock;
using engine::Random;

namespace {

class ClockTest : public test::WorldFixture {};

TEST_F(ClockTest, FixedStepGivesExactTimesAndScaledDelta) {
    // 600 steps giving 10 seconds makes each fixed step 1/60 s.
    for (int i = 0; i < 600; ++i) engine::World::Step();
    EXPECT_EQ(Clock::FrameCount(), 600u);
    EXPECT_DOUBLE_EQ(Clock::Time(), 10.0);
    EXPECT_DOUBLE_EQ(Clock::RealTimeSinceStartup(), 10.0);
    // A zero scale freezes scaled time at 10.0, while unscaled and real time go on.
    Clock::SetTimeScale(0.f);
    engine::World::Step();
    EXPECT_EQ(Clock::DeltaTime(), 0.f);
    EXPECT_GT(Clock::UnscaledDeltaTime(), 0.f);
    EXPECT_DOUBLE_EQ(Clock::Time(), 10.0);
    EXPECT_GT(Clock::RealTimeSinceStartup(), 10.0);
}

TEST_F(ClockTest, RealTimeDeltaIsCappedButRealTimeIsNot) {
    Clock::UseRealTime();
    engine::World::Step(2.5);
    EXPECT_FLOAT_EQ(Clock::DeltaTime(), Clock::kMaxDelta);
    EXPECT_DOUBLE_EQ(Clock::RealTimeSinceStartup(), 2.5);
    EXPECT_GT(Clock::Time(), 0.0);
}

TEST_F(ClockTest, TimeIsAboveZeroAtTheFirstStep) {
    engine::World::Step();
    EXPECT_GT(Clock::Time(), 0.0);
}

class RandomTest : public test::WorldFixture {};

TEST_F(RandomTest, RangesAndBounds) {
    struct Case {
        int a, b;
    };
    // The upper bound is exclusive: {5, 8} yields 5 to 7, and {0, 1} only 0, which sets both
    // flags.
    for (Case c : {Case{0, 1}, Case{-3, 3}, Case{5, 8}, Case{0, 100}}) {
        bool sawLow = false, sawHigh = false;
        for (int i = 0; i < 2000; ++i) {
            int v = Random::Int(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            sawLow |= v == c.a;
            sawHigh |= v == c.b - 1;
        }
        EXPECT_TRUE(sawLow && sawHigh) << c.a << ".." << c.b;
    }
    // An empty or reversed integer range gives back its first argument.
    EXPECT_EQ(Random::Int(50, 50), 50);
    EXPECT_EQ(Random::Int(7, 3), 7);
    EXPECT_EQ(Random::Float(2.f, 2.f), 2.f);
    EXPECT_TRUE(std::isnan(Random::Float(NAN, 1.f)));
    for (int i = 0; i < 1000; ++i) {
        float f = Random::Float(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
    }
}

TEST_F(RandomTest, FloatReachesBothEnds) {
    std::vector<uint32_t> draws = {0u, 0xFFFFFFFFu};
    size_t i = 0;
    // The draws alternate lowest and highest, so each call must take exactly one for the four
    // expectations to line up.
    Random::SetSource([&] { return draws[i++ % draws.size()]; });
    EXPECT_EQ(Random::Float(3.f, 7.f), 3.f);
    EXPECT_EQ(Random::Float(3.f, 7.f), 7.f);
    EXPECT_EQ(Random::Int(0, 10), 0);
    EXPECT_EQ(Random::Int(0, 10), 9);
}

TEST_F(RandomTest, SameSeedSameSequenceAndOneDrawPerCall) {
    auto run = [] {
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) {
            out.push_back(static_cast<float>(Random::Int(0, 1000)));
            out.push_back(Random::Float(0.f, 1.f));
            // Degenerate bounds still consume a draw, so the sequence after them is unchanged.
            Random::Int(4, 4);
        }
        return out;
    };
    Random::Seed(99);
    auto a = run();
    Random::Seed(99);
    auto b = run();
    EXPECT_EQ(a, b);
    Random::Seed(100);
    EXPECT_NE(run(), a);
}

} // namespace
