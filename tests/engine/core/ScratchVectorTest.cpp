#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/ScratchVector.h"
#include "tools/allocations/AllocationCounter.h"

namespace {

using engine::Lease;
using engine::ScratchVector;

// A type of this test's own, so that no other user of the shelf disturbs the counts.
struct Item {
    std::shared_ptr<int> held;
};

TEST(ScratchVectorTest, AScratchReusesTheMemoryOfTheLastOneEmptiedAndFreesWhatItHeld) {
    auto watched = std::make_shared<int>(7);
    const int* firstBuffer = nullptr;
    {
        ScratchVector<Item> scratch;
        for (int i = 0; i < 100; ++i) scratch->push_back(Item{watched});
        firstBuffer = reinterpret_cast<const int*>(scratch->data());
    }
    // Back on the shelf, emptied: the items it held are gone.
    EXPECT_EQ(watched.use_count(), 1);
    EXPECT_EQ(ScratchVector<Item>::SpareCount(), 1u);

    const long before = allocations::Count();
    for (int call = 0; call < 10; ++call) {
        ScratchVector<Item> scratch;
        EXPECT_TRUE(scratch->empty());
        EXPECT_GE(scratch->capacity(), 100u);
        EXPECT_EQ(reinterpret_cast<const int*>(scratch->data()), firstBuffer);
        for (int i = 0; i < 100; ++i) scratch->push_back(Item{watched});
    }
    EXPECT_EQ(allocations::Count() - before, 0);
    EXPECT_EQ(watched.use_count(), 1);
}

TEST(ScratchVectorTest, NestedScratchesEachHaveTheirOwnVectorAndTheShelfGrowsOnlyToTheDeepestNesting) {
    struct Walk {
        static void Down(int depth, std::vector<const long*>& seen) {
            ScratchVector<long> scratch;
            scratch->push_back(depth);
            seen.push_back(scratch->data());
            if (depth > 0) Down(depth - 1, seen);
            // What the inner walks did left this one's work alone.
            ASSERT_EQ(scratch->size(), 1u);
            EXPECT_EQ((*scratch)[0], depth);
        }
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<const long*> seen;
        Walk::Down(4, seen);
        for (size_t i = 0; i < seen.size(); ++i)
            for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]);
        EXPECT_EQ(ScratchVector<long>::SpareCount(), 5u);
    }
}

// A unit with more parts than any before, made in mid-wave, walks them into a scratch that has had only
// short lists so far: the walk finds its room there rather than growing the list step by step.
TEST(ScratchVectorTest, AListLongerThanAnyBeforeFindsRoomInTheScratch) {
    struct Part {};
    {
        ScratchVector<const Part*> first;
        first->push_back(nullptr);
    }
    const long before = allocations::Count();
    for (size_t parts = 2; parts <= 64; parts *= 2) {
        ScratchVector<const Part*> walk;
        for (size_t i = 0; i < parts; ++i) walk->push_back(nullptr);
    }
    EXPECT_EQ(allocations::Count() - before, 0);
}

// A work object of this test's own: it counts its clears and keeps its list's memory through them.
struct Work {
    std::vector<int> list;
    int clears = 0;
    void Clear() {
        list.clear();
        ++clears;
    }
};

TEST(ScratchVectorTest, ALeaseHandsBackTheSameWorkObjectClearedAndNestedLeasesGetTheirOwn) {
    const Work* first = nullptr;
    {
        Lease<Work> lease;
        first = &*lease;
        lease->list.assign(50, 1);
    }
    ASSERT_EQ(Lease<Work>::SpareCount(), 1u);
    const long before = allocations::Count();
    {
        Lease<Work> outer;
        EXPECT_EQ(&*outer, first);
        EXPECT_TRUE(outer->list.empty());
        EXPECT_GE(outer->list.capacity(), 50u);
        EXPECT_EQ(outer->clears, 1);
        outer->list.assign(50, 2);
        EXPECT_EQ(allocations::Count() - before, 0);
        Lease<Work> inner;
        EXPECT_NE(&*inner, &*outer);
        EXPECT_EQ(outer->list.size(), 50u);
    }
    EXPECT_EQ(Lease<Work>::SpareCount(), 2u);
}

} // namespace
