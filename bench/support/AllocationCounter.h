#pragma once
// The benchmarks count allocations with the counter the bot's report uses: every benchmark links it,
// which replaces the global operator new for the whole executable and counts Bullet's allocations too.

#include "tools/allocations/AllocationCounter.h"

namespace bench {
inline long AllocationCount() { return allocations::Count(); }
} // namespace bench
