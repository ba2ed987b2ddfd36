#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "tests/support/WorldFixture.h"
#include "tools/allocations/AllocationCounter.h"

using engine::BlockRecycler;
using engine::Object;
using engine::World;

namespace {

TEST(BlockRecyclerTest, ABlockGivenBackIsHandedOutForItsSizeClassOnlyAndBigOnesGoToTheHeap) {
    BlockRecycler blocks;
    void* small = blocks.Take(40);
    void* medium = blocks.Take(200);
    const std::size_t bigSize = BlockRecycler::kGranule * BlockRecycler::kClasses + 1;
    void* big = blocks.Take(bigSize);
    const std::size_t spareBefore = blocks.SpareCount();
    blocks.Give(small, 40);
    blocks.Give(medium, 200);
    blocks.Give(big, bigSize);
    EXPECT_EQ(blocks.SpareCount(), BlockRecycler::kIsRecycling ? spareBefore + 2 : 0u);
    if (!BlockRecycler::kIsRecycling) return;

    const long before = allocations::Count();
    // Same class (33 to 64 bytes), another class: the block given back last comes first.
    EXPECT_EQ(blocks.Take(64), small);
    EXPECT_EQ(blocks.Take(193), medium);
    EXPECT_EQ(allocations::Count() - before, 0);
}

TEST(BlockRecyclerTest, AClassWithNoneSpareTakesOneRunOfDistinctBlocksFromTheHeap) {
    if (!BlockRecycler::kIsRecycling) GTEST_SKIP() << "the sanitizer build hands every block to the heap";
    // A unit of the game is dozens of objects: each of them must not be a heap call of its own.
    struct Case {
        std::size_t size;
    };
    for (const Case& c : {Case{40}, Case{500}, Case{1900}}) {
        SCOPED_TRACE(c.size);
        BlockRecycler blocks;
        const std::size_t perRun = BlockRecycler::kRunBytes / ((c.size + 63) / 64 * 64);
        std::vector<char*> taken;
        taken.reserve(perRun);
        const long before = allocations::Count();
        for (std::size_t i = 0; i < perRun; ++i) taken.push_back(static_cast<char*>(blocks.Take(c.size)));
        // The run itself, and room in the recycler's own lists.
        EXPECT_LE(allocations::Count() - before, 3);
        // Every block its own: writing one whole never touches another.
        for (std::size_t i = 0; i < taken.size(); ++i) std::fill(taken[i], taken[i] + c.size, static_cast<char>(i));
        for (std::size_t i = 0; i < taken.size(); ++i)
            EXPECT_TRUE(std::all_of(taken[i], taken[i] + c.size, [i](char b) { return b == static_cast<char>(i); }));
        // Given back and taken again, no heap call; one past the run takes the next run.
        for (char* p : taken) blocks.Give(p, c.size);
        const long again = allocations::Count();
        for (std::size_t i = 0; i < perRun; ++i) blocks.Take(c.size);
        EXPECT_EQ(allocations::Count() - again, 0);
        blocks.Take(c.size);
        EXPECT_GE(allocations::Count() - again, 1);
        EXPECT_LE(allocations::Count() - again, 3);
    }
}

TEST(BlockRecyclerTest, AReserveTakesWholeRunsBeforePlaySoThatThatManyBlocksCostNoHeapCall) {
    if (!BlockRecycler::kIsRecycling) GTEST_SKIP() << "the sanitizer build hands every block to the heap";
    BlockRecycler blocks;
    const std::size_t perRun = BlockRecycler::kRunBytes / 128;
    // Two blocks in use already; room for two and a half runs' worth in all asked for: three runs.
    void* held[2] = {blocks.Take(128), blocks.Take(128)};
    const std::size_t wanted = perRun * 5 / 2;
    blocks.Reserve(100, wanted);
    EXPECT_EQ(blocks.SpareCount(), perRun * 3 - 2);
    // Reserved already (a level started again): nothing more is taken.
    long before = allocations::Count();
    blocks.Reserve(100, wanted);
    EXPECT_EQ(allocations::Count() - before, 0);

    std::vector<void*> taken(held, held + 2);
    taken.reserve(perRun * 3);
    before = allocations::Count();
    for (std::size_t i = 2; i < perRun * 3; ++i) taken.push_back(blocks.Take(128));
    EXPECT_EQ(allocations::Count() - before, 0);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
    // Nothing of another class was put by, nor anything for a block above the largest class.
    EXPECT_EQ(blocks.SpareCount(), 0u);
    blocks.Reserve(BlockRecycler::kGranule * BlockRecycler::kClasses + 1, 10);
    EXPECT_EQ(blocks.SpareCount(), 0u);
    for (void* p : taken) blocks.Give(p, 128);

    // A pool's reservation is hundreds of runs: they are taken from the heap at once (taken one by one,
    // each touched a page of its own before play), with the spare list's room for all of them.
    struct Case {
        std::size_t size;
        std::size_t runCount;
    };
    for (const Case& c : {Case{64, 200}, Case{448, 3}, Case{1900, 40}}) {
        SCOPED_TRACE(c.size);
        BlockRecycler many;
        const std::size_t blockBytes = (c.size + 63) / 64 * 64;
        const std::size_t run = BlockRecycler::kRunBytes / blockBytes;
        before = allocations::Count();
        many.Reserve(c.size, c.runCount * run);
        EXPECT_EQ(many.SpareCount(), c.runCount * run);
        EXPECT_LE(allocations::Count() - before, 3);
        std::vector<char*> out;
        out.reserve(c.runCount * run);
        const long reserved = allocations::Count();
        for (std::size_t i = 0; i < c.runCount * run; ++i) out.push_back(static_cast<char*>(many.Take(c.size)));
        EXPECT_EQ(allocations::Count() - reserved, 0);
        // Handed out as separate runs were: a run's blocks upwards, the runs from the last to the first.
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::size_t r = c.runCount - 1 - i / run, k = i % run;
            EXPECT_EQ(out[i], out[out.size() - run] + r * run * blockBytes + k * blockBytes) << i;
        }
        // Every block its own, whole.
        for (std::size_t i = 0; i < out.size(); ++i) std::fill(out[i], out[i] + c.size, static_cast<char>(i));
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::all_of(out[i], out[i] + c.size, [i](char b) { return b == static_cast<char>(i); }));
        for (char* p : out) many.Give(p, c.size);
    }
}

class RecycledObjectTest : public test::WorldFixture {};

struct Tracked : engine::Component {
    static inline int alive = 0;
    explicit Tracked(int v = 7) : value(v) { ++alive; }
    ~Tracked() override { --alive; }
    int value;
    std::vector<int> held = std::vector<int>(16, 1);
};

TEST_F(RecycledObjectTest, DestroyedObjectsAndComponentsAreDestructedAndTheirMemoryMakesTheNextOnes) {
    Object* first = World::CreateObject("Shot");
    Tracked* firstPart = first->AddComponent<Tracked>(3);
    World::Destroy(first);
    Frames(1);
    EXPECT_EQ(Tracked::alive, 0);

    Object* second = World::CreateObject("Shot");
    Tracked* secondPart = second->AddComponent<Tracked>();
    // A fresh one in every way, only in the same place.
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(secondPart->value, 7);
    EXPECT_EQ(secondPart->held.size(), 16u);
    EXPECT_TRUE(second->ActiveInHierarchy());
    EXPECT_EQ(second->GetComponent<Tracked>(), secondPart);
    if (BlockRecycler::kIsRecycling) {
        EXPECT_EQ(second, first);
        EXPECT_EQ(static_cast<engine::Component*>(secondPart), static_cast<engine::Component*>(firstPart));
    }
    World::Destroy(second);
    Frames(1);
    EXPECT_EQ(Tracked::alive, 0);
}

} // namespace
