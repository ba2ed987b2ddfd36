#include "engine/core/BlockRecycler.h"

#include <new>

namespace engine {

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
    const std::size_t count = blockBytes >= kRunBytes ? 1 : kRunBytes / blockBytes;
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
