#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "tests/support/WorldFixture.h"

using engine::Clock;
using engine::NextFrame;
using engine::Object;
using engine::Routine;
using engine::Seconds;
using engine::World;

namespace {

class RoutineTest : public test::WorldFixture {
protected:
    std::vector<std::string> trace;
    Object* owner = nullptr;
    void SetUp() override {
        WorldFixture::SetUp();
        owner = World::CreateObject("Owner");
    }
    // Runs frames until the trace grows or the limit passes; returns the frame count at that moment.
    uint64_t FrameOfNextEntry(int limit) {
        size_t before = trace.size();
        for (int i = 0; i < limit && trace.size() == before; ++i) World::Step();
        return Clock::FrameCount();
    }
};

Routine WaitThenNote(std::vector<std::string>& trace, float seconds) {
    trace.push_back("begin");
    co_await Seconds(seconds);
    trace.push_back("after");
}

TEST_F(RoutineTest, StartRunsAtOnceToTheFirstWait) {
    auto handle = World::StartRoutine(owner, WaitThenNote(trace, 1.f));
    EXPECT_TRUE(handle);
    EXPECT_EQ(trace, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, FiveSecondWaitResumesOnFirstFrameAtOrAfterFiveSeconds) {
    World::StartRoutine(owner, WaitThenNote(trace, 5.f));
    uint64_t frame = FrameOfNextEntry(1000);
    // 300 frames of 1/60 s reach exactly 5 s; the tolerance keeps float rounding from costing a frame.
    EXPECT_EQ(frame, 300u);
    EXPECT_NEAR(Clock::Time(), 5.0, 1e-9);
}

TEST_F(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZeroFrameWaitsGoOn) {
    World::StartRoutine(owner, WaitThenNote(trace, 0.5f));
    int frames = 0;
    World::StartRoutine(owner, [](int& n) -> Routine {
        for (;;) {
            co_await NextFrame();
            ++n;
        }
    }(frames));
    Clock::SetTimeScale(0.f);
    World::RunFrames(600);
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(Clock::Time(), 0.0);
    Clock::SetTimeScale(1.f);
    World::RunFrames(30);
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(RoutineTest, ZeroAndNegativeWaitsResumeNextFrame) {
    for (float d : {0.f, -1.f}) {
        trace.clear();
        World::StartRoutine(owner, WaitThenNote(trace, d));
        uint64_t start = Clock::FrameCount();
        EXPECT_EQ(FrameOfNextEntry(10), start + 1) << d;
    }
}

TEST_F(RoutineTest, EndsForGoodWithItsOwnersDeactivationOrDestruction) {
    World::StartRoutine(owner, WaitThenNote(trace, 0.1f));
    owner->SetActive(false);
    owner->SetActive(true);
    World::RunFrames(60);
    EXPECT_EQ(trace.size(), 1u);

    Object* other = World::CreateObject("Other");
    World::StartRoutine(other, WaitThenNote(trace, 0.1f));
    World::Destroy(other);
    World::RunFrames(60);
    EXPECT_EQ(trace.size(), 2u);
    EXPECT_EQ(World::LiveRoutineCount(), 0u);
}

TEST_F(RoutineTest, StartingOnInactiveOrDestroyedOwnerDoesNothing) {
    owner->SetActive(false);
    EXPECT_FALSE(World::StartRoutine(owner, WaitThenNote(trace, 0.f)));
    Object* gone = World::CreateObject("Gone");
    World::Destroy(gone);
    EXPECT_FALSE(World::StartRoutine(gone, WaitThenNote(trace, 0.f)));
    EXPECT_TRUE(trace.empty());
}

TEST_F(RoutineTest, StopByHandleEndsOnlyThatRoutine) {
    std::vector<std::string> other;
    auto a = World::StartRoutine(owner, WaitThenNote(trace, 0.1f));
    World::StartRoutine(owner, WaitThenNote(other, 0.1f));
    World::StopRoutine(a);
    World::StopRoutine(a); // stopping twice is harmless
    World::RunFrames(10);
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(other.size(), 2u);
}

TEST_F(RoutineTest, DueRoutinesResumeInStartOrder) {
    for (int i = 0; i < 4; ++i)
        World::StartRoutine(owner, [](std::vector<std::string>& t, int id) -> Routine {
            co_await Seconds(id % 2 ? 0.2f : 0.1f);
            co_await Seconds(0.3f);
            t.push_back(std::to_string(id));
        }(trace, i));
    World::RunFrames(60);
    // Routines 0 and 2 are due first; within one frame the order is always the start order.
    EXPECT_EQ(trace, (std::vector<std::string>{"0", "2", "1", "3"}));
}

// Ended and stopped routines leave the list while others wait on; each must keep its own time, and
// routines started by a resumed one (enough to move the list) wait for theirs.
TEST_F(RoutineTest, EachRoutineKeepsItsOwnWaitAsTheListChanges) {
    auto note = [](std::vector<std::string>& t, std::string name, float seconds) -> Routine {
        co_await Seconds(seconds);
        t.push_back(name + " " + std::to_string(Clock::FrameCount()));
    };
    auto late = World::StartRoutine(owner, note(trace, "stopped", 2.f));
    World::StartRoutine(owner, note(trace, "first", 0.05f));
    World::StartRoutine(owner, note(trace, "half", 0.5f));
    World::StartRoutine(owner, [](std::vector<std::string>& t, Object* self, auto make) -> Routine {
        co_await Seconds(0.1f);
        for (int i = 0; i < 40; ++i) World::StartRoutine(self, make(t, "late" + std::to_string(i), 1.f + 0.1f * i));
    }(trace, owner, note));
    World::StartRoutine(owner, note(trace, "quarter", 0.25f));
    World::RunFrames(2);
    World::StopRoutine(late);
    World::RunFrames(400);
    // 1/60 s frames: 0.05 s is frame 3, 0.25 s frame 15, 0.5 s frame 30; the late ones start at frame 6.
    ASSERT_EQ(trace.size(), 43u);
    EXPECT_EQ(trace[0], "first 3");
    EXPECT_EQ(trace[1], "quarter 15");
    EXPECT_EQ(trace[2], "half 30");
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(trace[3 + i], "late" + std::to_string(i) + " " + std::to_string(6 + 60 + 6 * i)) << i;
}

// The pass steps over runs of routines that all wait for later. A short wait must still be seen when
// it is set in a run of long ones: by a routine started between frames, or by routines moved into
// such a run when those before them leave the list.
TEST_F(RoutineTest, AShortWaitAmongLongOnesIsResumedOnItsOwnFrame) {
    auto note = [](std::vector<std::string>& t, std::string name, float seconds) -> Routine {
        co_await Seconds(seconds);
        t.push_back(name + " " + std::to_string(Clock::FrameCount()));
    };
    std::vector<engine::RoutineHandle> longWaits;
    for (int i = 0; i < 30; ++i) {
        if (i >= 16 && i < 19)
            World::StartRoutine(owner, note(trace, "moved" + std::to_string(i - 16), 0.5f));
        else
            longWaits.push_back(World::StartRoutine(owner, note(trace, "long", 10.f)));
    }
    World::RunFrames(2);
    for (int i = 0; i < 3; ++i) World::StopRoutine(longWaits[static_cast<size_t>(i)]);
    World::RunFrames(1);
    // 3 frames of 1/60 s in: due at 0.15 s, frame 9; the moved ones, started at 0, at frame 30.
    World::StartRoutine(owner, note(trace, "late", 0.1f));
    World::RunFrames(40);
    EXPECT_EQ(trace, (std::vector<std::string>{"late 9", "moved0 30", "moved1 30", "moved2 30"}));
}

// When routines leave the list, those after the first to go move up, some of them into the run before;
// the runs before that one keep what they held. Wherever the first to go stands, every short wait must
// be resumed on its own frame.
TEST_F(RoutineTest, ShortWaitsMovedUpByLeaversAnywhereInTheListAreResumedOnTheirFrame) {
    auto note = [](std::vector<std::string>& t, std::string name, float seconds) -> Routine {
        co_await Seconds(seconds);
        t.push_back(name + " " + std::to_string(Clock::FrameCount()));
    };
    struct Case {
        std::vector<int> stopped;
        std::vector<int> shorts;
    };
    // Runs hold sixteen routines each.
    const std::vector<Case> cases = {
        {{0}, {16, 40}},         {{15}, {16, 17}},    {{20}, {32, 33, 47}}, {{31}, {32}},
        {{20, 21, 40}, {32, 48}}, {{47}, {5, 48, 49}}, {{30, 44}, {2, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first stopped " << c.stopped.front());
        trace.clear();
        Object* self = World::CreateObject("Owner");
        std::vector<engine::RoutineHandle> handles;
        std::vector<std::string> expected;
        for (int i = 0; i < 50; ++i) {
            const bool isShort = std::find(c.shorts.begin(), c.shorts.end(), i) != c.shorts.end();
            const std::string name = (isShort ? "short" : "long") + std::to_string(i);
            handles.push_back(World::StartRoutine(self, note(trace, name, isShort ? 0.5f : 10.f)));
        }
        const uint64_t start = Clock::FrameCount();
        World::RunFrames(2);
        for (int i : c.stopped) World::StopRoutine(handles[static_cast<size_t>(i)]);
        World::RunFrames(40);
        for (int i : c.shorts) expected.push_back("short" + std::to_string(i) + " " + std::to_string(start + 30));
        EXPECT_EQ(trace, expected);
        World::Destroy(self);
        World::RunFrames(1);
    }
}

TEST_F(RoutineTest, StepThatDeactivatesItsOwnerRunsOnToItsNextWait) {
    World::StartRoutine(owner, [](std::vector<std::string>& t, Object* self) -> Routine {
        co_await NextFrame();
        self->SetActive(false);
        t.push_back("ran on");
        co_await NextFrame();
        t.push_back("never");
    }(trace, owner));
    World::RunFrames(5);
    EXPECT_EQ(trace, (std::vector<std::string>{"ran on"}));
}

TEST_F(RoutineTest, NestedRoutineRunsToCompletionInsideTheOuterOne) {
    World::StartRoutine(owner, [](std::vector<std::string>& t) -> Routine {
        t.push_back("outer");
        co_await WaitThenNote(t, 0.05f);
        t.push_back("outer done");
    }(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"outer", "begin"}));
    World::RunFrames(10);
    EXPECT_EQ(trace, (std::vector<std::string>{"outer", "begin", "after", "outer done"}));
}

TEST_F(RoutineTest, EndOfFrameAndUntilAndRealSeconds) {
    bool flag = false;
    World::StartRoutine(owner, [](std::vector<std::string>& t, bool& f) -> Routine {
        co_await engine::EndOfFrame();
        t.push_back("eof");
        co_await engine::Until([&f] { return f; });
        t.push_back("until");
        co_await engine::RealSeconds(0.5f);
        t.push_back("real");
    }(trace, flag));
    World::Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"eof"}));
    World::RunFrames(3);
    EXPECT_EQ(trace.size(), 1u);
    flag = true;
    Clock::SetTimeScale(0.f); // real-time waits ignore the time scale
    World::Step();
    EXPECT_EQ(trace.size(), 2u);
    World::RunFrames(29);
    EXPECT_EQ(trace.size(), 2u);
    World::Step();
    EXPECT_EQ(trace.size(), 3u);
}

// End-of-frame passes are left out while nothing waits for one: every way a wait comes about, the one
// made in such a pass included, must still be resumed at the next frame's end.
TEST_F(RoutineTest, EndOfFrameWaitsMadeInAnEndOfFramePassAreResumedNextFrame) {
    World::StartRoutine(owner, [](std::vector<std::string>& t, Object* self) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await engine::EndOfFrame();
            t.push_back("again " + std::to_string(Clock::FrameCount()));
        }
        // Started inside an end-of-frame pass, after it has passed the routines it walks.
        World::StartRoutine(self, [](std::vector<std::string>& t2) -> Routine {
            co_await engine::EndOfFrame();
            t2.push_back("started in the pass " + std::to_string(Clock::FrameCount()));
        }(t));
    }(trace, owner));
    World::RunFrames(6);
    EXPECT_EQ(trace, (std::vector<std::string>{"again 1", "again 2", "again 3", "started in the pass 4"}));
}

TEST_F(RoutineTest, RoutineStartedDuringRoutinePhaseIsFirstCheckedNextFrame) {
    World::StartRoutine(owner, [](std::vector<std::string>& t, Object* self) -> Routine {
        co_await NextFrame();
        World::StartRoutine(self, [](std::vector<std::string>& t2) -> Routine {
            t2.push_back("inner start");
            co_await Seconds(0.f);
            t2.push_back("inner resumed");
        }(t));
        t.push_back("outer after start");
    }(trace, owner));
    World::Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"inner start", "outer after start"}));
    World::Step();
    EXPECT_EQ(trace.back(), "inner resumed");
}

} // namespace
