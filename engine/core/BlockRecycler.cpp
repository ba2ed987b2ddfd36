#include "engine/core/BlockRecycler.h"

#include <new>

namespace engine {

namespace {
// Runs start on a cache line, and every block is a whole number of lines, so a record's first bytes (where
// its hottest fields are kept) share a line with no other record.
constexpr std::align_val_t kRunAlignment{BlockRecycler::kGranule};

// Blocks in one run of blocks of `blockBytes` each.
std::size_t BlocksInRun(std::size_t blockBytes) {
    return blockBytes >= BlockRecycler::kRunBytes ? 1 : BlockRecycler::kRunBytes / blockBytes;
}
} // namespace

void* BlockRecycler::Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kIsRecycling || c >= kClasses) return ::operator new(size);
    std::vector<void*>& list = spare[c];
    // None spare: a run of blocks, the first of them handed out first.
    if (list.empty()) AddRuns(c, 1);
    void* block = list.back();
    list.pop_back();
    return block;
}

void BlockRecycler::AddRuns(std::size_t c, std::size_t runCount) {
    const std::size_t blockBytes = c * kGranule;
    const std::size_t count = BlocksInRun(blockBytes);
    // One allocation for them all: a reservation of hundreds of runs taken one by one touched a fresh
    // page of the heap with each. The blocks go onto the spare list run by run, as separate runs did,
    // so that they are handed out in the same order.
    auto* block = static_cast<char*>(::operator new(runCount * count * blockBytes, kRunAlignment));
    runs.push_back(block);
    made[c] += runCount * count;
    std::vector<void*>& list = spare[c];
    list.reserve(made[c]);
    for (std::size_t r = 0; r < runCount; ++r, block += count * blockBytes)
        for (std::size_t i = count; i-- > 0;) list.push_back(block + i * blockBytes);
}

void BlockRecycler::Reserve(std::size_t size, std::size_t count) {
    const std::size_t c = ClassOf(size);
    if (!kIsRecycling || c >= kClasses) return;
    if (made[c] >= count) return;
    const std::size_t perRun = BlocksInRun(c * kGranule);
    AddRuns(c, (count - made[c] + perRun - 1) / perRun);
}

BlockRecycler::~BlockRecycler() {
    for (void* run : runs) ::operator delete(run, kRunAlignment);
}

void BlockRecycler::Give(void* block, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (!kIsRecycling || c >= kClasses) {
        ::operator delete(block);
        return;
    }
    spare[c].push_back(block);
}

std::size_t BlockRecycler::SpareCount() const {
    std::size_t n = 0;
    for (const std::vector<void*>& list : spare) n += list.size();
    return n;
}

BlockRecycler& FrameBlocks() {
    static BlockRecycler& blocks = *new BlockRecycler;
    return blocks;
}

BlockRecycler& ObjectBlocks() {
    static BlockRecycler& blocks = *new BlockRecycler;
    return blocks;
}

BlockRecycler& ComponentBlocks() {
    static BlockRecycler& blocks = *new BlockRecycler;
    return blocks;
}

BlockRecycler& ListBlocks() {
    static BlockRecycler& blocks = *new BlockRecycler;
    return blocks;
}

} // namespace engine
