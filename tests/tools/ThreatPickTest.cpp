#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bot/ScreenState.h"

using bot::ScreenState;

namespace {

// Threats by distance and rise, in the order they are read; `followed` is the index of the one the bot
// must follow, -1 for none. The pick is made as the threats are read, so it must come out as a look
// over the whole list would: the first of the nearest within reach, else the first of the nearest.
struct PickCase {
    std::string what;
    std::vector<std::pair<float, float>> threats;
    int followed;
};

TEST(ThreatPickTest, FollowsTheFirstNearestWithinReachElseTheFirstNearest) {
    // 10 units away, a rise of 10 is 45 degrees up (out of reach) and one of 5 is 26.6 (within).
    const std::vector<PickCase> cases = {
        {"none", {}, -1},
        {"one, out of reach", {{10.f, 10.f}}, 0},
        {"the nearer is high in the sky: the reachable one", {{10.f, 10.f}, {40.f, 0.f}}, 1},
        {"the nearest within reach, not the first within reach", {{50.f, -2.f}, {30.f, 30.f}, {20.f, 5.f}}, 2},
        {"a tie: the first read", {{20.f, 1.f}, {20.f, -1.f}}, 0},
        {"a tie out of reach: the first read", {{10.f, 10.f}, {10.f, 20.f}}, 0},
        {"below the view is in reach however near", {{0.5f, -3.f}, {1.f, 0.f}}, 0},
        {"just under the reach's angle", {{100.f, 64.f}, {200.f, 0.f}}, 0},
        {"just over it", {{100.f, 66.f}, {200.f, 0.f}}, 1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScreenState::Threat> read;
        for (const auto& [distance, rise] : c.threats) {
            ScreenState::Threat& t = read.emplace_back();
            t.distance = distance;
            t.rise = rise;
            t.seenAt = glm::vec3(distance, rise, static_cast<float>(read.size()));
        }
        ScreenState::ThreatPick pick;
        // A pick left over from another frame is forgotten.
        pick.Offer(ScreenState::Threat{});
        pick.Clear();
        for (const ScreenState::Threat& t : read) pick.Offer(t);
        const ScreenState::Threat* followed = pick.Followed();
        if (c.followed < 0) {
            EXPECT_EQ(followed, nullptr);
            continue;
        }
        ASSERT_NE(followed, nullptr);
        EXPECT_EQ(followed->seenAt, read[static_cast<size_t>(c.followed)].seenAt);
    }
}

} // namespace
