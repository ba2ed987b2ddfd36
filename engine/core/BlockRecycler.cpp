#include "engine/core/BlockRecycler.h"

#include <new>

namespace engine {

namespace {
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
    if (list.empty()) AddRun(c);
    void* block = list.back();
    list.pop_back();
    return block;
}

void BlockRecycler::AddRun(std::size_t c) {
    const std::size_t blockBytes = c * kGranule;
    const std::size_t count = BlocksInRun(blockBytes);
    auto* run = static_cast<char*>(::operator new(count * blockBytes));
    runs.push_back(run);
    made[c] += count;
    std::vector<void*>& list = spare[c];
    list.reserve(made[c]);
    for (std::size_t i = count; i-- > 0;) list.push_back(run + i * blockBytes);
}

void BlockRecycler::Reserve(std::size_t size, std::size_t count) {
    const std::size_t c = ClassOf(size);
    if (!kIsRecycling || c >= kClasses) return;
    if (made[c] >= count) return;
    // The spare list takes its room for every run at once: grown run by run, it was copied whole
    // with each run (a pool's reservation is hundreds of runs).
    const std::size_t perRun = BlocksInRun(c * kGranule);
    const std::size_t runCount = (count - made[c] + perRun - 1) / perRun;
    spare[c].reserve(made[c] + runCount * perRun);
    while (made[c] < count) AddRun(c);
}

BlockRecycler::~BlockRecycler() {
    for (void* run : runs) ::operator delete(run);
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
