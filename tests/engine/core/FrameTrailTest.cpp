#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/FrameTrail.h"
#include "engine/core/World.h"
#include "tests/support/WorldFixture.h"

namespace {

class FrameTrailTest : public test::WorldFixture {};

// A call finds what the call in its place in the order recorded a frame earlier: that is what the call
// `ahead` places before it asked for. A frame of more calls than there are slots goes round the ring, and
// the next frame starts from the first slot again.
TEST_F(FrameTrailTest, EachCallOfAFrameFindsWhatItsPlaceRecordedTheFrameBefore) {
    using Trail = engine::FrameTrail<2, 4, 2>;
    Trail trail;
    int marks[4] = {};

    engine::World::Step();
    std::vector<Trail::Slot*> first;
    for (int k = 0; k < 6; ++k) first.push_back(&trail.Next());
    for (int k = 0; k < 4; ++k) first[k]->lines = {&marks[k], &marks[3 - k]};
    EXPECT_EQ(std::set<Trail::Slot*>(first.begin(), first.begin() + 4).size(), 4u);
    EXPECT_EQ(first[4], first[0]);
    EXPECT_EQ(first[5], first[1]);

    // A frame of fewer calls leaves the later places as they were.
    engine::World::Step();
    for (int k = 0; k < 2; ++k) {
        Trail::Slot& slot = trail.Next();
        ASSERT_EQ(&slot, first[k]) << "call " << k;
        EXPECT_EQ(slot.lines[0], &marks[k]);
    }

    engine::World::Step();
    for (int k = 0; k < 4; ++k) {
        Trail::Slot& slot = trail.Next();
        ASSERT_EQ(&slot, first[k]) << "call " << k;
        EXPECT_EQ(slot.lines[0], &marks[k]);
        EXPECT_EQ(slot.lines[1], &marks[3 - k]);
    }
}

} // namespace
