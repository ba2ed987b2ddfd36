#pragma once

#include <cstdint>

namespace game {

// Counts every change of who stands in the manager's unit slots and of who is alive there: a unit
// added or taken out, the slots laid out anew, a unit started or restarted. A watcher that saw the
// same count before sees the same units, alive or not as they were, unless one has died since.
struct Roster {
    static inline uint64_t changes = 0;
};

} // namespace game
