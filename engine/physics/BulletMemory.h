#pragma once

#include "engine/core/BlockRecycler.h"

namespace engine {

// Bullet's memory (the shapes and collision objects of colliders, made and unmade all through play,
// and a unit's capsule rebuilt whenever its scale changes) comes from a recycler of its own rather
// than from the heap each time. The heap is reached through the global operator new, so that a
// counting allocator sees every call that gets there.
BlockRecycler& BulletBlocks();
// Hands Bullet's allocation hooks to the recycler. Done once, before main (see CollisionWorld.cpp), so
// that no block Bullet made with other hooks is ever given back to this one.
void RecycleBulletMemory();

// Held by a thread other than the main one while it makes Bullet objects: their memory then comes
// from the heap, not from the main thread's recycler.
struct BulletHelperThread {
    BulletHelperThread();
    ~BulletHelperThread();
    BulletHelperThread(const BulletHelperThread&) = delete;
    BulletHelperThread& operator=(const BulletHelperThread&) = delete;
};

} // namespace engine
