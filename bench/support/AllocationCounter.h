#pragma once
// The benchmarks count allocations with the counter the bot's report uses: every benchmark links it,
// which replaces the global operator new for the whole executable.

#include "tools/allocations/AllocationCounter.h"

namespace bench {
inline long AllocationCount() { return allocations::Count(); }
using allocations::CountedFree;
using allocations::CountedMalloc;
} // namespace bench
