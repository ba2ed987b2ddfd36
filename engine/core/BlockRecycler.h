#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// Memory for things made and unmade all through play (coroutine frames, objects, components), kept by
// size class: a block given back is handed out again for the next thing of its class, so that a level
// in its steady state does not touch the heap. A class that has none spare takes a run of blocks from
// the heap at once, so that a new unit made of dozens of objects costs a few heap calls, not dozens.
// Blocks above the largest class come from the heap each time. For the world's own thread.
class BlockRecycler {
public:
    static constexpr std::size_t kGranule = 64;
    // Classes 1 to 33: blocks of up to 2112 bytes (a hash table's 257 buckets among them).
    static constexpr std::size_t kClasses = 34;
    // The bytes of one run of blocks (at least one block).
    static constexpr std::size_t kRunBytes = 16384;
    // Under the address sanitizer every block comes from the heap and goes back to it, so that a use
    // after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kIsRecycling = false;
#else
    static constexpr bool kIsRecycling = true;
#endif

    BlockRecycler() = default;
    BlockRecycler(const BlockRecycler&) = delete;
    BlockRecycler& operator=(const BlockRecycler&) = delete;
    // The runs go back to the heap with the recycler (the engine's own recyclers are never destroyed).
    ~BlockRecycler();

    void* Take(std::size_t size);
    void Give(void* block, std::size_t size) noexcept;
    // Takes runs of blocks of `size`'s class until at least `count` of them have been made (in use or
    // spare): memory taken from the heap before play (at a level's start) rather than in it. Blocks
    // above the largest class, and every block in the sanitizer build, are left to the heap.
    void Reserve(std::size_t size, std::size_t count);
    // Blocks waiting to be handed out again (for tests).
    std::size_t SpareCount() const;

private:
    static std::size_t ClassOf(std::size_t size) { return size == 0 ? 1 : (size + kGranule - 1) / kGranule; }
    // `runCount` runs of class `c` onto its spare list, in one allocation.
    void AddRuns(std::size_t c, std::size_t runCount);
    std::vector<void*> spare[kClasses];
    // Blocks of each class made so far: every one of them may come back, so its spare list has room.
    std::size_t made[kClasses] = {};
    std::vector<void*> runs;
};

// The recyclers of the engine's own kinds. Never destroyed: a thing freed while the program exits still
// finds its recycler.
BlockRecycler& FrameBlocks();
BlockRecycler& ObjectBlocks();
BlockRecycler& ComponentBlocks();
// The short lists every object and component is made with (its components, its children, a renderer's
// materials): a new unit is dozens of them.
BlockRecycler& ListBlocks();

// A standard allocator over one never-destroyed recycler.
template <class T, BlockRecycler& (*Recycler)()>
struct RecyclingAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = RecyclingAllocator<U, Recycler>;
    };
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U, Recycler>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Recycler().Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Recycler().Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecyclingAllocator<U, Recycler>&) const noexcept {
        return true;
    }
};

// For the containers of things made and unmade all through play.
template <class T>
using ListAllocator = RecyclingAllocator<T, ListBlocks>;

template <class T>
using ListVector = std::vector<T, ListAllocator<T>>;

// A text written all through play into things made and unmade with units (a screen's labels).
using ListString = std::basic_string<char, std::char_traits<char>, ListAllocator<char>>;

} // namespace engine
