#pragma once

#include <functional>

namespace engine {

// Statics that live across scenes register a reset here, so one call puts the whole process back
// to its start-up state between tests.
struct Statics {
    static void OnReset(std::function<void()> reset);
    // Destroys the world and every kept object, then resets the clock, the random generator, the
    // load hold, the log capture and every registered static, in registration order.
    static void ResetAll();
};

} // namespace engine
