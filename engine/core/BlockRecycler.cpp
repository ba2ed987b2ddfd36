#include "engine/core/BlockRecycler.h"

#include <new>

namespace engine {

void* BlockRecycler::Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kIsRecycling || c >= kClasses) return ::operator new(size);
    std::vector<void*>& list = spare[c];
    if (!list.empty()) {
        void* block = list.back();
        list.pop_back();
        return block;
    }
    // None spare: a run of blocks, all but one put by for the next ones of the class.
    const std::size_t blockBytes = c * kGranule;
    const std::size_t count = blockBytes >= kRunBytes ? 1 : kRunBytes / blockBytes;
    auto* run = static_cast<char*>(::operator new(count * blockBytes));
    runs.push_back(run);
    made[c] += count;
    list.reserve(made[c]);
    for (std::size_t i = count; i-- > 1;) list.push_back(run + i * blockBytes);
    return run;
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
