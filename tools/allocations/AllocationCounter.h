#pragma once
// Every heap allocation of a program linking this library is counted: it replaces the global operator
// new (and its array, nothrow and aligned forms) and hands Bullet's allocation hooks the same count.
// The count is one relaxed atomic add per allocation, cheap enough for the game itself to carry.

#include <cstddef>

namespace allocations {

// Allocations made since the program started. Read it before and after a piece of work.
long Count();

// For libraries with their own allocation hooks (Bullet's btAlignedAllocSetCustom).
void* CountedMalloc(size_t size);
void CountedFree(void* p);

} // namespace allocations
