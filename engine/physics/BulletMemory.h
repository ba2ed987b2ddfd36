#pragma once

#include "engine/core/BlockRecycler.h"

namespace engine {

// Bullet's memory (the shapes and collision objects of colliders, made and unmade all through play,
// and a unit's capsule rebuilt whenever its scale changes) comes from a recycler of its own rather
// than from the heap each time. The heap is reached through the global operator new, so that a
// counting allocator sees every call that gets there.
BlockRecycler& BulletBlocks();
// Hands Bullet's allocation hooks to the recycler. Done once, before main (see CollisionWorld.cpp), so
// that no block Bullet made with other hooks is ever given back to this one. The recycler serves the
// thread that does this alone: blocks other threads take come from the heap.
void RecycleBulletMemory();


} // namespace engine
