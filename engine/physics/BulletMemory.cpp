#include "engine/physics/BulletMemory.h"

#include <cstddef>
#include <thread>

#include <LinearMath/btAlignedAllocator.h>

namespace engine {

namespace {

// Bullet gives back a block with its address alone: each block starts with its size, then whether it
// came from the heap. Sixteen bytes keep what follows on Bullet's own alignment.
constexpr std::size_t kHeader = 16;
struct Header {
    std::size_t size;
    std::size_t isFromHeap;
};
static_assert(sizeof(Header) == kHeader);

// The recycler belongs to the main thread, the one that hands Bullet its hooks before main(); any
// other thread's blocks come from the heap, and go back there from whichever thread frees them.
std::thread::id mainThread;

void* Take(std::size_t size) {
    const bool isFromHeap = std::this_thread::get_id() != mainThread;
    char* block = isFromHeap ? static_cast<char*>(::operator new(size + kHeader))
                             : static_cast<char*>(BulletBlocks().Take(size + kHeader));
    *reinterpret_cast<Header*>(block) = Header{size, isFromHeap ? 1u : 0u};
    return block + kHeader;
}

void Give(void* p) {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    const Header header = *reinterpret_cast<const Header*>(block);
    if (header.isFromHeap)
        ::operator delete(block);
    else
        BulletBlocks().Give(block, header.size + kHeader);
}

} // namespace

BlockRecycler& BulletBlocks() {
    // Never destroyed: Bullet's objects freed while the program exits still find it.
    static BlockRecycler& blocks = *new BlockRecycler;
    return blocks;
}

void RecycleBulletMemory() {
    mainThread = std::this_thread::get_id();
    btAlignedAllocSetCustom(Take, Give);
}

} // namespace engine
