#include "engine/physics/BulletMemory.h"

#include <cstddef>

#include <LinearMath/btAlignedAllocator.h>

namespace engine {

namespace {

// Bullet gives back a block with its address alone: each block starts with its size. Sixteen bytes
// keep what follows on Bullet's own alignment.
constexpr std::size_t kHeader = 16;

void* Take(std::size_t size) {
    auto* block = static_cast<char*>(BulletBlocks().Take(size + kHeader));
    *reinterpret_cast<std::size_t*>(block) = size;
    return block + kHeader;
}

void Give(void* p) {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    BulletBlocks().Give(block, *reinterpret_cast<const std::size_t*>(block) + kHeader);
}

} // namespace

BlockRecycler& BulletBlocks() {
    // Never destroyed: Bullet's objects freed while the program exits still find it.
    static BlockRecycler& blocks = *new BlockRecycler;
    return blocks;
}

void RecycleBulletMemory() {
    btAlignedAllocSetCustom(Take, Give);
}

} // namespace engine
