#pragma once
// Every heap allocation of a program linking this library is counted: it replaces the global operator
// new (and its array, nothrow and aligned forms). Bullet's memory comes from the engine's recycler,
// which reaches the heap through that same operator new.
// The count is one relaxed atomic add per allocation, cheap enough for the game itself to carry.

#include <cstddef>

namespace allocations {

// Allocations made since the program started. Read it before and after a piece of work.
long Count();

} // namespace allocations
