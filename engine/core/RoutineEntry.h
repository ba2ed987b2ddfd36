#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Routine.h"

namespace engine {

class Object;

// The scheduler's record of one started routine (internal to the engine core).
struct RoutineEntry {
    enum class Kind : uint8_t { None, GameTime, RealTime, Frame, EndOfFrame, Predicate };
    // Which part of the frame is running, so an end-of-frame wait begun during the end-of-frame
    // phase waits for the next frame's.
    enum class Phase : uint8_t { Other, Routines, EndOfFrame };
    static inline Phase currentPhase = Phase::Other;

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
    bool running = false;
    bool done = false;
    bool killed = false;
    // Frames destroyed; waiting for the list to drop it before the record is reused.
    bool dead = false;
};

} // namespace engine
