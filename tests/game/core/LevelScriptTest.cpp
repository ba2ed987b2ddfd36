#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "game/core/waves/Burrower.h"
#include "game/core/levels/LevelEndless.h"
#include "game/core/levels/LevelHelp.h"
#include "game/core/levels/LevelNormal.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasHelp.h"
#include "tests/game/core/WaveFixture.h"

using engine::Clock;
using engine::World;
using game::Manager;
using test::WaveTestUnit;

namespace {

// Level scripts over instant waves of one stand-in each, labelled by their kind, which the test
// clears whenever it likes.
class LevelScriptTest : public test::WaveFixture {
protected:
    void SetUp() override {
        WaveFixture::SetUp();
        WaveScene();
    }

    // One wave with one group of a single unit. Both ends of the pause range are the same, so
    // nothing about the timing is random. isStatic decides whether a normal level may move the
    // wave within its order.
    static std::string InstantWave(const char* pool, bool isStatic, float pause = 2.f) {
        return WaveJson(std::string(R"("spawnType": "Instant", "isStatic": )") +
                            (isStatic ? "true" : "false") + R"(, "delayWhenFinished": [)" +
                            std::to_string(pause) + ", " + std::to_string(pause) + "]",
                        Group(std::string(R"("pool": ")") + pool +
                                  R"(", "count": 1, "rangeFromUser": 40, "interval": [0, 0])",
                              true),
                        true);
    }
    // Leaves out spawnType, which is how a wave comes to use burrowers, and takes its group from
    // the caller.
    static std::string BurrowWave(const std::string& group) {
        return WaveJson(R"("isStatic": true, "delayWhenFinished": [2, 2])", Group(group));
    }

    // The script with its waves; returns the game time of the frame its timeline started in.
    double Level(const std::string& script, const std::vector<std::string>& waves) {
        std::string children;
        for (const std::string& w : waves)
            children += (children.empty() ? "" : ",") + w;
        Make("Level",
             R"({"name": "Level", "components": [)" + script + R"(], "children": [)" + children + "]}");
        Frames(1);
        return Clock::Time();
    }

    // Every stand-in out on the field dies.
    static void ClearField() {
        // Kills through OnDieInit directly, without dealing damage. Units already dead are
        // skipped, because a second removal from the registry would be logged as a failure.
        for (engine::Object* o : World::AllObjects())
            if (o->ActiveInHierarchy())
                if (o->GetComponent<WaveTestUnit>())
                    if (game::Entity* e = o->GetComponent<game::Entity>(); e && e->isAlive) e->OnDieInit();
    }
    // Frames until `count` stand-ins have come out, clearing each as it comes; false past the limit.
    static bool RunClearing(size_t count, int limit = 60 * 120) {
        for (int i = 0; i < limit && WaveTestUnit::Seen().size() < count; ++i) {
            Frames(1);
            ClearField();
        }
        return WaveTestUnit::Seen().size() >= count;
    }
    // The labels joined in order of appearance: A for the asteroid, B for the walker and C for the
    // vehicle in these tests.
    static std::string Order() {
        std::string order;
        for (const WaveTestUnit::Sighting& s : WaveTestUnit::Seen())
            order += s.label;
        return order;
    }
};

TEST_F(LevelScriptTest, AStaticWaveRunsFirstAndTheOthersInEitherOrder) {
    std::set<std::string> orders;
    for (int row = 0; row < 10; ++row) {
        if (row > 0) {
            Restart();
            WaveTestUnit::Seen().clear();
            WaveScene();
        }
        // Must follow Restart, which sets the same seed every time and would make all ten rows
        // alike, and must come before Level, so that the script draws its order from this row's
        // seed.
        engine::Random::Seed(1000 + row);
        Level(R"({"type": "LevelNormal"})", {InstantWave("Asteroid", true), InstantWave("UF_Walker21", false),
                                             InstantWave("UF_Vehicle4", false)});
        ASSERT_TRUE(RunClearing(3)) << row;
        orders.insert(Order());
    }
    // Comparing the whole set shows two things at once: both orders turn up within ten seeds, and
    // the static wave is never anywhere but first.
    EXPECT_EQ(orders, (std::set<std::string>{"ABC", "ACB"}));
}

TEST_F(LevelScriptTest, AWaveClearedAfterThreeSecondsIsFollowedAfterFiveSecondsAndItsPause) {
    const double start = Level(R"({"type": "LevelNormal"})",
                               {InstantWave("Asteroid", true), InstantWave("UF_Walker21", true)});
    while (WaveTestUnit::Seen().empty())
        Frames(1);
    const double first = WaveTestUnit::Seen()[0].time;
    EXPECT_NEAR(first - start, 5.0, 1e-6);
    // The wave removed itself right after its only group; its pause was kept by the script.
    while (Clock::Time() < first + 3.0 - 1e-6)
        Frames(1);
    // The clearing at 3 s does not hurry the script: the next wave comes 5 s after this one
    // appeared plus its pause of 2 s, 7 s in all.
    ClearField();
    while (WaveTestUnit::Seen().size() < 2)
        Frames(1);
    EXPECT_NEAR(WaveTestUnit::Seen()[1].time - first, 5.0 + 2.0, 1e-6);
}

TEST_F(LevelScriptTest, ADiggingBurrowerHoldsTheScriptWithNoCreatureAlive) {
    Level(R"({"type": "LevelNormal"})",
          {BurrowWave(R"("pool": "Queen", "count": 3, "rangeFromUser": 60, "interval": [4, 4])"),
           InstantWave("Asteroid", true)});
    double doneAt = -1.0;
    bool wasDigging = false;
    while (WaveTestUnit::Seen().empty() && Clock::Time() < 60.0) {
        Frames(1);
        if (WaveTestUnit::Seen().empty()) {
            // Until the asteroid appears no enemy is alive, so an active burrower is the only
            // thing left that can hold the script back.
            EXPECT_EQ(manager->aliveEnemyCount, 0);
        }
        if (!manager->burrowerActive.empty()) wasDigging = true;
        // The list is also empty before any digging starts, so an empty list counts as finished
        // only once digging has been seen.
        if (wasDigging && doneAt < 0.0 && manager->burrowerActive.empty()) doneAt = Clock::Time();
    }
    ASSERT_TRUE(wasDigging);
    ASSERT_GT(doneAt, 0.0);
    ASSERT_EQ(WaveTestUnit::Seen().size(), 1u);
    // Noticed at the next second's look, then the pause.
    const double next = WaveTestUnit::Seen()[0].time;
    // The script looks once a second, at a moment unrelated to the end of the digging. Noticing
    // therefore takes between 0 and 1 s, and with the pause of 2 s the next wave falls between 2
    // and 3 s after the end.
    EXPECT_GE(next, doneAt + 2.0 - 1e-6);
    EXPECT_LE(next, doneAt + 1.0 + 2.0 + 1e-6);
}

TEST_F(LevelScriptTest, PausingTheGameFreezesTheScriptsWaits) {
    Level(R"({"type": "LevelNormal"})", {InstantWave("Asteroid", true), InstantWave("UF_Walker21", true)});
    while (WaveTestUnit::Seen().empty())
        Frames(1);
    ClearField();
    const uint64_t firstFrame = Clock::FrameCount();
    const double first = Clock::Time();
    Frames(60);
    // At scale 0 the frames go on but game time stands still, so the 300 frames below must not
    // shorten any wait.
    Clock::SetTimeScale(0.f);
    Frames(300);
    Clock::SetTimeScale(1.f);
    while (WaveTestUnit::Seen().size() < 2)
        Frames(1);
    EXPECT_NEAR(WaveTestUnit::Seen()[1].time - first, 7.0, 1e-6);
    // 7 s of game time are 420 frames, and the 300 paused ones come on top, 720 in all.
    EXPECT_EQ(Clock::FrameCount() - firstFrame, 7u * 60u + 300u);
}

TEST_F(LevelScriptTest, TheHelpLevelWaitsForItsPageAndStartsTheWavesFiveSecondsAfterItCloses) {
    const double start = Level(R"({"type": "LevelHelp", "helpIndex": 2})", {InstantWave("Asteroid", true)});
    EXPECT_TRUE(manager->isPauseProhibited);
    EXPECT_TRUE(manager->isLevelBreifingProhibited);
    EXPECT_TRUE(manager->isOpeningInitialCanvasProhibited);
    auto runTo = [](double t) {
        while (Clock::Time() < t - 1e-6)
            Frames(1);
    };
    runTo(start + 1.0);
    game::CanvasHelp* help = Manager::canvasHelp.Get();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->entity->flag);
    // Closed at 3.5 s; the script looks at 1, 2, 3 and 4 s.
    runTo(start + 3.5);
    // Closing sets off nothing by itself. The script finds out at its next look, at 4 s, so the
    // prohibitions still hold one frame before that.
    help->Set(false, 0);
    runTo(start + 4.0 - 1.0 / 60.0);
    EXPECT_TRUE(manager->isPauseProhibited);
    runTo(start + 4.0);
    EXPECT_FALSE(manager->isPauseProhibited);
    EXPECT_FALSE(manager->isOpeningInitialCanvasProhibited);
    EXPECT_TRUE(manager->isLevelBreifingProhibited);
    runTo(start + 7.0 - 1.0 / 60.0);
    EXPECT_TRUE(manager->isLevelBreifingProhibited);
    // The briefing is held back 3 s longer than the pause and the other canvases: 4 + 3 = 7.
    runTo(start + 7.0);
    EXPECT_FALSE(manager->isLevelBreifingProhibited);
    while (WaveTestUnit::Seen().empty())
        Frames(1);
    // The 5 s count from the look at 4 s that noticed the closing, and not from the closing at 3.5
    // s, which would give 8.5.
    EXPECT_NEAR(WaveTestUnit::Seen()[0].time - start, 9.0, 1e-6);
}

TEST_F(LevelScriptTest, TheEndlessSceneRunsItsWavesInSceneOrderAndNeverCompletes) {
    for (int row = 0; row < 4; ++row) {
        if (row > 0) {
            Restart();
            WaveTestUnit::Seen().clear();
            WaveScene();
        }
        // A different seed for each row: the waves are not static, yet the order must stay as in
        // the scene, where a normal level would shuffle them.
        engine::Random::Seed(77 + row);
        Level(R"({"type": "LevelEndless"})",
              {InstantWave("UF_Vehicle4", false), InstantWave("Asteroid", false),
               InstantWave("UF_Walker21", false)});
        EXPECT_TRUE(manager->isEndless);
        ASSERT_TRUE(RunClearing(3));
        EXPECT_EQ(Order(), "CAB");
        // Thirty seconds with an empty field, far longer than a normal level needs to complete
        // after its last wave.
        Frames(60 * 30);
        EXPECT_FALSE(manager->hasEnded);
    }
}

TEST_F(LevelScriptTest, ALevelCompletesFiveSecondsAfterItsLastWaveUnlessTheTankIsLost) {
    for (const bool isTankLost : {false, true}) {
        if (isTankLost) {
            Restart();
            WaveTestUnit::Seen().clear();
            WaveScene();
        }
        Level(R"({"type": "LevelNormal"})", {InstantWave("Asteroid", true, 1.f)});
        ASSERT_TRUE(RunClearing(1));
        const double cleared = Clock::Time();
        // The tank is lost only after the last wave is cleared, so the script has to look at it
        // again at the end and not just while fighting.
        if (isTankLost) tank->isAlive = false;
        // Noticed by 5 s, the pause of 1 s, then 5 s more.
        while (!manager->hasEnded && Clock::Time() < cleared + 20.0)
            Frames(1);
        if (isTankLost) {
            EXPECT_FALSE(manager->hasEnded);
        } else {
            EXPECT_TRUE(manager->hasEnded);
            // 5 + 1 + 5 = 11 s, with one frame of slack because the flag is read only between
            // frames. The lost tank was given the full 20 s, so its level was not merely late.
            EXPECT_NEAR(Clock::Time() - cleared, 5.0 + 1.0 + 5.0, 1.0 / 60.0 + 1e-6);
        }
    }
}

} // namespace
