// The strike's chain through the real side notice: its texts, its timing and its follow-ups.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/bugs/Karkinus.h"
#include "game/bugs/Kraken.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasSideNotice.h"
#include "tests/game/bugs/EliteFixture.h"

using game::Entity;
using game::Manager;
using game::Pool;
using game::Satelite;

namespace {

class SateliteChainTest : public test::EliteFixture {
protected:
    // Brings an elite to its stun through play: it starts the chase, loses its weak spots, and two
    // frames let its own logic react and call for the strike.
    template <class Kind> Entity* Stun(Pool pool, float distance) {
        Kind* k = EliteBeside<Kind>(pool, distance);
        k->OnChaseEnter();
        DestroyWeakSpots(k->entity.Get());
        Frames(2);
        return k->entity.Get();
    }
    // Gives an empty string both when there is no notice and when it has no text, so a test can
    // wait for text without checking for the panel first.
    static std::string Header() {
        const game::CanvasSideNotice* n = Manager::GetCanvasSideNotice();
        return n && n->header ? std::string(n->header->GetText()) : "";
    }
    static std::string Content() {
        const game::CanvasSideNotice* n = Manager::GetCanvasSideNotice();
        return n && n->content ? std::string(n->content->GetText()) : "";
    }
    // Looks at the whole hierarchy, so a button under a hidden parent counts as not shown.
    static bool IsButtonShown() {
        const game::CanvasPlay* hud = Manager::GetCanvasPlay();
        const engine::Button* b = hud ? hud->GetSateliteButton() : nullptr;
        return b && b->GetObject().ActiveInHierarchy();
    }
    static double Now() { return engine::Clock::Time(); }
};

TEST_F(SateliteChainTest, AdjustingThenTheButtonThenTheArrivalThenTheLaserForTheLastNotice) {
    // The kind's first-sight briefing would take the side notice first.
    Manager::SaveEntityClassBrief(game::EntityClass::Karkinus);
    Entity* e = Stun<game::Karkinus>(Pool::Karkinus, 200.f);
    const double asked = Now();
    // FramesUntil gives a positive number when the condition came true within the limit, which is
    // why its result is compared with 0 throughout.
    ASSERT_GT(FramesUntil([] { return !Content().empty(); }, 60), 0);
    EXPECT_EQ(Header(), "Hammerfall");
    EXPECT_EQ(Content(), "Adjusting Hammerfall to the imminent target categorized as Karkinus");
    ASSERT_GT(FramesUntil([] { return IsButtonShown(); }, 60 * 13), 0);
    // A whole 5 to 11 seconds, after the panel's quarter second.
    EXPECT_GE(Now() - asked, 5.0);
    // 11 seconds at the longest, a quarter second for the panel, and some slack.
    EXPECT_LE(Now() - asked, 11.6);

    Manager::GetCanvasPlay()->InitiateSatelite();
    EXPECT_FALSE(IsButtonShown());
    const double pressed = Now();
    const std::string prefix = "Estimated Hammerfall arrival time is ";
    // Finding the prefix at index 0 means that the text starts with it; the earlier notice may
    // still be showing until then.
    ASSERT_GT(FramesUntil([&] { return Content().rfind(prefix, 0) == 0; }, 60), 0);
    const std::string text = Content();
    // Keeps the length computed below from wrapping round on a text that is too short.
    ASSERT_GT(text.size(), prefix.size() + 8);
    EXPECT_EQ(text.substr(text.size() - 8), " seconds");
    // Cuts the prefix off the front and the 8 characters of " seconds" off the end: from "... time
    // is 12.5 seconds" it reads 12.5.
    const double arrival = std::stod(text.substr(prefix.size(), text.size() - prefix.size() - 8));
    EXPECT_GE(arrival, 5.99);
    EXPECT_LE(arrival, 18.99);

    EXPECT_TRUE(e->isAlive);
    ASSERT_GT(FramesUntil([&] { return !e->isAlive; }, 60 * 20), 0);
    // The strike must land at the time the player was told, plus the panel's quarter second,
    // within a tenth of a second.
    EXPECT_NEAR(Now() - pressed, arrival + 0.25, 0.1);
    ASSERT_GT(FramesUntil([] { return !Content().empty() && Content().rfind("Hammerfall has now", 0) == 0; }, 60), 0);
    EXPECT_EQ(Content(), "Hammerfall has now arrived for Karkinus");
    ASSERT_FALSE(Satelite::go.empty());
    const engine::Ref<engine::Object> laser = Satelite::go.front();
    ASSERT_TRUE(laser);
    // At 60 frames a second, the laser must still stand 18 seconds after the last notice came up
    // and be gone a second later.
    Frames(60 * 18);
    EXPECT_TRUE(laser) << "it stands for the whole last notice";
    Frames(60);
    EXPECT_FALSE(laser);
}

TEST_F(SateliteChainTest, TwoElitesStunnedTogetherAreBothStruckInTurn) {
    Entity* a = Stun<game::Karkinus>(Pool::Karkinus, 200.f);
    Entity* b = Stun<game::Kraken>(Pool::Kraken, -200.f);
    // The player presses the button whenever it comes up.
    const int frames = FramesUntil(
        [&] {
            // The condition also plays the part of the player. Each strike needs its own press, so
            // pressing only once would leave the second elite waiting.
            if (IsButtonShown()) Manager::GetCanvasPlay()->InitiateSatelite();
            return !a->isAlive && !b->isAlive;
        },
        60 * 180);
    EXPECT_GT(frames, 0) << "a stunned elite left waiting for a strike that never comes";
}

} // namespace
