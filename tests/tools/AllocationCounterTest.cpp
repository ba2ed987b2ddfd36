/*
 * Checks the allocation counter against known amounts of heap work, then the report line that
 * BotRun makes from such figures. The count is a running total, so each test takes a reading, does
 * the work and looks at the difference; anything else that allocates between two readings would
 * spoil it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "tools/allocations/AllocationCounter.h"
#include "tools/bot/BotRun.h"

namespace {

// Kept where the optimiser cannot see that nobody reads it, so that no allocation below is elided.
void* volatile sink = nullptr;

// The 64-byte alignment is above what plain new guarantees on common platforms, so creating a Wide
// goes through the aligned forms of operator new.
struct alignas(64) Wide {
    float lanes[16];
};

TEST(AllocationCounterTest, EveryFormOfNewCountsOneAndFreeingCountsNothing) {
    struct Case {
        const char* what;
        void* (*make)();
        void (*drop)(void*);
        // With the default of 1 the address check at the end of the loop holds for any pointer;
        // only the aligned cases put it to work.
        size_t align = 1;
    };
    const Case cases[] = {
        {"new", []() -> void* { return new int(1); }, [](void* p) { delete static_cast<int*>(p); }},
        {"new[]", []() -> void* { return new char[40]; }, [](void* p) { delete[] static_cast<char*>(p); }},
        {"nothrow new", []() -> void* { return new (std::nothrow) double(2.0); },
         [](void* p) { delete static_cast<double*>(p); }},
        {"aligned new", []() -> void* { return new Wide(); }, [](void* p) { delete static_cast<Wide*>(p); }, alignof(Wide)},
        {"aligned new[]", []() -> void* { return new Wide[3]; }, [](void* p) { delete[] static_cast<Wide*>(p); },
         alignof(Wide)},
    };
    for (const Case& c : cases) {
        const long before = allocations::Count();
        void* p = c.make();
        sink = p;
        EXPECT_EQ(allocations::Count() - before, 1) << c.what;
        // Read again instead of reusing before + 1, so that whatever the expectation above
        // allocates is not blamed on the delete.
        const long made = allocations::Count();
        c.drop(sink);
        EXPECT_EQ(allocations::Count(), made) << c.what;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.align, 0u) << c.what;
    }
}

TEST(AllocationCounterTest, ReusedCapacityCostsNothingWhereFreshGrowthDoes) {
    std::vector<int> reused;
    // Reserved before the first reading. clear() keeps the capacity, so 64 values fit in every
    // frame without growth.
    reused.reserve(64);
    long before = allocations::Count();
    for (int frame = 0; frame < 10; ++frame) {
        reused.clear();
        for (int i = 0; i < 64; ++i) reused.push_back(i);
    }
    EXPECT_EQ(allocations::Count() - before, 0);

    // One reserve in each of 10 frames gives 10; the push_back fits in the reserved room and the
    // vector's destruction adds nothing.
    before = allocations::Count();
    for (int frame = 0; frame < 10; ++frame) {
        std::vector<int> fresh;
        fresh.reserve(64);
        fresh.push_back(frame);
        sink = fresh.data();
    }
    EXPECT_EQ(allocations::Count() - before, 10);
}

TEST(AllocationCounterTest, TheReportLineGivesTheMeanTheMostAndTheFramesCounted) {
    struct Case {
        double mean;
        long max;
        long frames;
        const char* line;
    };
    // The mean is rounded to two decimals, 7.386 to 7.39, and a run with no counted frames still
    // gives a full line.
    const Case cases[] = {
        {0.0, 0, 0, "allocations/frame: mean 0.00, max 0 (0 frames after the first 10 s)"},
        {0.0, 0, 23342, "allocations/frame: mean 0.00, max 0 (23342 frames after the first 10 s)"},
        {7.386, 1544, 23342, "allocations/frame: mean 7.39, max 1544 (23342 frames after the first 10 s)"},
    };
    for (const Case& c : cases) {
        bot::BotRun::Outcome o;
        o.allocationsMean = c.mean;
        o.allocationsMax = c.max;
        o.countedFrames = c.frames;
        EXPECT_EQ(bot::BotRun::AllocationsLine(o), c.line);
    }
}

} // namespace
