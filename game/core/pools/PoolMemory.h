#pragma once

namespace game {

// Takes from the heap, at a level's start, the memory the units of a heavy level are made from in
// play (their objects, components, short lists, coroutine frames and collision shapes), so that a pool
// growing to a new high-water mark in mid-wave finds it there. Only memory: no object is made ahead
// of demand, so spawns, their order and everything that follows from it stay as they were. About 4 MiB
// in all, taken once in the program's life (a level started again finds it reserved already).
void ReservePoolMemory();

} // namespace game
