#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include <LinearMath/btAlignedAllocator.h>

#include "engine/physics/BulletMemory.h"
#include "engine/physics/CollisionWorld.h"
#include "tools/allocations/AllocationCounter.h"

namespace {

using engine::BlockRecycler;

TEST(BulletMemoryTest, BulletsBlocksAreAlignedAndHandedOutAgainWithoutTheHeap) {
    struct Case {
        size_t size;
        int alignment;
    };
    // A sphere's shape, a capsule's, a collision object, a block above the largest class.
    const Case cases[] = {{56, 16}, {120, 16}, {700, 16}, {1800, 64}, {6000, 16}};
    for (const Case& c : cases) {
        void* first[8];
        for (void*& p : first) p = btAlignedAlloc(c.size, c.alignment);
        for (void* p : first) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alignment, 0u) << c.size;
            std::fill_n(static_cast<char*>(p), c.size, 0x5a);
        }
        for (void* p : first) btAlignedFree(p);

        // Bullet asks for room to align in, and the block keeps its size: a block above the largest
        // class, and every block in the sanitizer build, comes from the heap each time.
        const size_t asked = c.size + sizeof(void*) + c.alignment - 1 + 16;
        const bool isRecycled =
            BlockRecycler::kIsRecycling && asked <= (BlockRecycler::kClasses - 1) * BlockRecycler::kGranule;
        const long before = allocations::Count();
        void* again[8];
        for (void*& p : again) p = btAlignedAlloc(c.size, c.alignment);
        EXPECT_EQ(allocations::Count() - before, isRecycled ? 0 : 8) << c.size;
        for (void* p : again) btAlignedFree(p);
    }
}

// A unit whose scale changes gets its capsule and sphere shapes built anew each time: the old shape's
// memory serves the new one.
TEST(BulletMemoryTest, ShapesRebuiltOnEveryScaleChangeCostNoHeapCallAfterTheFirst) {
    engine::CollisionWorld world;
    const uint32_t capsule = world.CreateCapsule({0.f, 1.f, 0.f}, 0.5f, 2.f, 1);
    const uint32_t sphere = world.CreateSphere({0.f, 0.f, 0.f}, 1.f);
    const glm::quat still(1.f, 0.f, 0.f, 0.f);
    world.SetPose(capsule, {0.f, 0.f, 0.f}, still, glm::vec3(1.5f));
    world.SetPose(sphere, {3.f, 0.f, 0.f}, still, glm::vec3(1.5f));
    const long before = allocations::Count();
    for (int frame = 0; frame < 20; ++frame) {
        const glm::vec3 scale(1.f + 0.05f * static_cast<float>(frame));
        world.SetPose(capsule, {0.f, 0.f, 0.f}, still, scale);
        world.SetPose(sphere, {3.f, 0.f, 0.f}, still, scale);
    }
    if (BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    // The rebuilt shapes answer rays at their new size.
    const engine::RayHit hit = world.Raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, ~0u);
    EXPECT_EQ(hit.collider, capsule);
}

} // namespace

namespace {

// The recycler is the main thread's alone: another thread's blocks come from the heap even when the
// recycler has blocks of that size to hand, and go back to the heap from the main thread (the
// sanitizer build checks each goes back where it came from).
TEST(BulletMemoryTest, BlocksOfAHelperThreadComeFromTheHeapAndGoBackToItFromTheMainThread) {
    for (const size_t size : {120u, 700u}) {
        void* warm[8];
        for (void*& p : warm) p = btAlignedAlloc(size, 16);
        for (void* p : warm) btAlignedFree(p);

        void* made[8];
        long heapCalls = 0;
        std::thread helper([&] {
            const long before = allocations::Count();
            for (void*& p : made) p = btAlignedAlloc(size, 16);
            heapCalls = allocations::Count() - before;
        });
        helper.join();
        EXPECT_EQ(heapCalls, 8) << size;
        for (void* p : made) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            std::fill_n(static_cast<char*>(p), size, 0x5a);
        }
        for (void* p : made) btAlignedFree(p);
    }
}

} // namespace
