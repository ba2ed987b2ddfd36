#include <gtest/gtest.h>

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
    void* big = blocks.Take(BlockRecycler::kGranule * BlockRecycler::kClasses + 1);
    blocks.Give(small, 40);
    blocks.Give(medium, 200);
    blocks.Give(big, BlockRecycler::kGranule * BlockRecycler::kClasses + 1);
    EXPECT_EQ(blocks.SpareCount(), BlockRecycler::kIsRecycling ? 2u : 0u);
    if (!BlockRecycler::kIsRecycling) return;

    const long before = allocations::Count();
    // Same class (33 to 64 bytes), another class, then one class that has none spare.
    EXPECT_EQ(blocks.Take(64), small);
    EXPECT_EQ(blocks.Take(193), medium);
    EXPECT_EQ(allocations::Count() - before, 0);
    void* fresh = blocks.Take(40);
    EXPECT_EQ(allocations::Count() - before, 1);
    EXPECT_EQ(blocks.SpareCount(), 0u);
    blocks.Give(fresh, 40);
    blocks.Give(small, 64);
    blocks.Give(medium, 193);
    // The recycler keeps what it holds for the program's life; this one's are freed here.
    for (std::size_t size : {40, 64, 193}) ::operator delete(blocks.Take(size));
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
