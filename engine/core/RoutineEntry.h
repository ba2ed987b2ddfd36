#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Routine.h"

namespace engine {

class Object;

// The scheduler's record of one started routine (internal to the engine core).
struct RoutineEntry {
    // Made whenever more routines run at once than ever before, which in a level that grows heavier
    // goes on all through play: from the recycler the coroutine frames come from.
    static void* operator new(std::size_t size) { return FrameBlocks().Take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FrameBlocks().Give(p, size); }

    enum class Kind : uint8_t { None, GameTime, RealTime, Frame, EndOfFrame, Predicate };
    // Which part of the frame is running, so an end-of-frame wait begun during the end-of-frame
    // phase waits for the next frame's.
    enum class Phase : uint8_t { Other, Routines, EndOfFrame };
    static inline Phase currentPhase = Phase::Other;
    // A wait is due this far ahead of its time, so summed frame times that fall a hair short still
    // count.
    static constexpr double kDueTolerance = 1e-6;
    // Raised by every end-of-frame wait and lowered by an end-of-frame pass that leaves none waiting:
    // most frames have no such wait, and their pass need not visit every routine.
    static inline bool mayWaitForEndOfFrame = false;
    // Beside the start-ordered list of routines, one for one: the game time before which each is surely
    // not due, the threshold a game-time wait is compared with, and minus infinity for every other
    // wait, which the full test decides. Most routines wait for game time, and the pass over them reads
    // these alone, side by side.
    static inline std::vector<double> wakeTimes;
    static constexpr double kWakeAny = -std::numeric_limits<double>::infinity();
    // For each run of kWakeRun routines side by side in `wakeTimes`, a time at or before every one of
    // theirs: lowered by every wait set, made exact again whenever the pass has walked the run. A run
    // whose every routine waits for later is stepped over whole.
    static constexpr size_t kWakeRun = 16;
    static inline std::vector<double> runWakes;
    static void SetWake(uint32_t slot, double wake) {
        wakeTimes[slot] = wake;
        double& run = runWakes[slot / kWakeRun];
        if (wake < run) run = wake;
    }
    // The run's time made exact, from the wake times it holds now.
    static void SettleRun(size_t run) {
        const size_t begin = run * kWakeRun;
        const size_t end = std::min(begin + kWakeRun, wakeTimes.size());
        double soonest = std::numeric_limits<double>::infinity();
        for (size_t i = begin; i < end; ++i)
            if (wakeTimes[i] < soonest) soonest = wakeTimes[i];
        runWakes[run] = soonest;
    }
    // Room in the runs' list for `count` routines.
    static void SizeRuns(size_t count) {
        runWakes.resize((count + kWakeRun - 1) / kWakeRun, std::numeric_limits<double>::infinity());
    }

    Routine::Handle root;
    Routine::Handle current;
    Object* owner = nullptr;
    RoutineEntry* prevOfOwner = nullptr;
    RoutineEntry* nextOfOwner = nullptr;
    Kind kind = Kind::None;
    Phase waitPhase = Phase::Other;
    double target = 0.0;
    uint64_t frame = 0;
    // Points into the suspended coroutine's own awaiter, which lives as long as the wait.
    std::function<bool()>* predicate = nullptr;
    uint32_t index = 0;
    uint32_t generation = 1;
    // Where the routine stands in the start-ordered list of routines, and so in `wakeTimes`.
    uint32_t slot = 0;
    bool running = false;
    bool done = false;
    bool killed = false;
    // Frames destroyed; waiting for the list to drop it before the record is reused.
    bool dead = false;
};

} // namespace engine
