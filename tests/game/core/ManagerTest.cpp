/*
 * Drives game::Manager in a small test world, from start-up through enemy checks, gates, pausing
 * and level end to scene loading. Most tests walk a table: each case calls Restart(), makes a new
 * manager, applies its change and compares the result, so that static state such as
 * Manager::loader or Manager::fadeIn does not carry over from the case before. Game time moves
 * through Frames(), and the timing tests count sixty frames to the second. Several entry points
 * are static and are also called with no manager in the scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "game/core/waves/Burrower.h"
#include "game/player/ThirdPersonCamera.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/FadeIn.h"
#include "game/screens/LoadScene.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Clock;
using engine::Object;
using engine::World;
using game::Entity;
using game::Faction;
using game::Manager;

namespace {

// The three fixtures add nothing to GameCoreFixture. They split the tests into suites that can be
// filtered by name.
class ManagerStartTest : public test::GameCoreFixture {};
class ManagerStateTest : public test::GameCoreFixture {};
class ManagerFlowTest : public test::GameCoreFixture {};

// Returns a plain pointer to a component on a new world object. The tests do not delete it; one
// that wants it gone passes its object to World::Destroy.
template <class T> T* AddObjectWith(const std::string& name) {
    return World::CreateObject(name)->AddComponent<T>();
}

// ---- Start-up ----

TEST_F(ManagerStartTest, BecomesTheSceneManagerWithEmptyRegistriesAndTheLayerMasks) {
    // The builder is static and outlives a manager, so stale text is planted here. Without it the
    // check for an empty builder below could pass even if start-up cleared nothing.
    Manager::stringBuilder = "left over from the last scene";
    Manager* manager = MakeManager();

    EXPECT_EQ(Manager::m.Get(), manager);
    // The registries are sized up front, so their size is the number of slots and not of units.
    // That there is still room is what the CanAdd checks below show.
    EXPECT_EQ(manager->entity.size(), 256u);
    EXPECT_EQ(manager->missile.size(), 128u);
    EXPECT_EQ(manager->radarCircle.size(), 128u);
    EXPECT_TRUE(manager->CanAddEntity());
    EXPECT_TRUE(manager->CanAddRadarCircle());
    EXPECT_TRUE(Manager::stringBuilder.empty());

    EXPECT_EQ(Manager::layerGround, engine::Layers::Mask("Ground"));
    EXPECT_EQ(Manager::layerObstacle, engine::Layers::Mask("Obstacle"));
    EXPECT_EQ(Manager::layerMilitary, engine::Layers::Mask("Military"));
    EXPECT_EQ(Manager::layerBug, engine::Layers::Mask("Bug"));
    EXPECT_EQ(Manager::layerPirate, engine::Layers::Mask("Pirate"));

    // The next scene's manager takes over.
    Manager* next = MakeManager(SceneType::Menu);
    // The static handle follows the newest manager although the first one has not been destroyed.
    EXPECT_EQ(Manager::m.Get(), next);
}

TEST_F(ManagerStartTest, OnlyAGameSceneChecksForEnemiesEverySecond) {
    struct Case {
        SceneType type;
        bool checks;
    };
    for (const Case c :
         {Case{SceneType::Game, true}, Case{SceneType::Menu, false}, Case{SceneType::Ending, false}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Restart();
        Manager* manager = MakeManager(c.type);
        // The creature is there from the first frame, so a false answer after 59 frames comes from
        // the timing and not from a lack of enemies.
        Spawn(Bug("Pawn"));

        Frames(59);
        EXPECT_FALSE(manager->isEnemyPresents) << "the first check comes after a full second";
        // This is the sixtieth frame, which completes the first second. In the menu and ending
        // scenes both values must still be untouched.
        Frames(1);
        EXPECT_EQ(manager->isEnemyPresents, c.checks);
        EXPECT_EQ(manager->aliveEnemyCount, c.checks ? 1 : 0);
    }
}

TEST_F(ManagerStartTest, FirstScreenOpensAtTheFirstWholeSecondAfterTheProhibitionIsLifted) {
    // The screen itself is shown through its own component; what is timed here is the routine that
    // asks for it, which ends the moment it has done so.
    struct Case {
        double clearAt; // negative: never prohibited
        double opensAt;
    };
    // The routine looks at the flag on whole seconds. With 3.5 the looks at 1, 2 and 3 find it set
    // and the one at 4 opens the screen. With 2.0 the flag falls just after the look at 2 has been
    // made, so the screen waits until 3.
    for (const Case c : {Case{-1.0, 1.0}, Case{3.5, 4.0}, Case{0.5, 1.0}, Case{2.0, 3.0}}) {
        SCOPED_TRACE(c.clearAt);
        Restart();
        Manager* manager = MakeManager(
            SceneType::Menu, [&](Manager& mgr) { mgr.isOpeningInitialCanvasProhibited = c.clearAt >= 0; });
        const engine::Object* owner = &manager->GetObject();
        // The loop below takes a count of zero as the moment of opening, so the manager must start
        // with exactly this one routine.
        ASSERT_EQ(World::LiveRoutineCount(owner), 1u);
        double openedAt = -1.0;
        // Gives up after 600 frames, which is ten seconds. If the routine never ends, openedAt
        // stays at -1 and the comparison fails instead of the test hanging.
        for (int frame = 0; frame < 600 && openedAt < 0; ++frame) {
            Frames(1);
            // Read before the flag is cleared below, so a change made at this time can first be
            // seen by the routine in a later frame.
            if (World::LiveRoutineCount(owner) == 0) openedAt = Clock::Time();
            // The small tolerance is for a clock built up from frame steps, which may land a hair
            // below the wanted time and would otherwise clear the flag one frame late.
            if (c.clearAt >= 0 && Clock::Time() >= c.clearAt - 1e-9)
                manager->isOpeningInitialCanvasProhibited = false;
        }
        EXPECT_NEAR(openedAt, c.opensAt, 1e-6);
    }
}

// ---- Enemy presence ----

TEST_F(ManagerStateTest, CheckEnemyCountsLiveUnitsThatAreNotMilitaryAndWaitsOnBurrowers) {
    struct Case {
        const char* what;
        std::function<void(Manager&)> setup;
        bool present;
        int alive;
    };
    // Presence and count are separate answers: a working burrow spawner makes enemies present with
    // a count of 0. Neutral creatures and those not yet grounded count, while dead units, the tank
    // and destroyed objects do not.
    const std::vector<Case> cases = {
        {"nothing", [](Manager&) {}, false, 0},
        {"a burrow spawner still at work",
         [](Manager& m) { m.burrowerActive.emplace_back(AddObjectWith<game::Burrower>("Burrower")); }, true,
         0},
        {"a dead unit still registered", [](Manager&) { Spawn(Bug("Pawn"))->isAlive = false; }, false, 0},
        {"the tank alone", [](Manager&) { Spawn(Tank()); }, false, 0},
        {"a neutral creature", [](Manager&) { Spawn(Bug("Pawn"))->isNeutral = true; }, true, 1},
        {"a creature still climbing out", [](Manager&) { Spawn(Bug("Pawn"))->isGrounded = false; }, true, 1},
        {"a pirate and a creature",
         [](Manager&) {
             // The recipe is still the Bug one; changing its faction before the spawn is what
             // makes the unit a pirate. Together with the creature that gives 2.
             auto pirate = Bug("Drone");
             pirate.faction = Faction::Pirate;
             Spawn(pirate);
             Spawn(Bug("Pawn"));
         },
         true, 2},
        {"a creature whose object is gone",
         [](Manager&) { World::Destroy(&Spawn(Bug("Pawn"))->GetObject()); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Manager* manager = MakeManager();
        // Both fields start with wrong values, so a check that returned without writing them would
        // fail even in the cases that expect false and 0.
        manager->isEnemyPresents = !c.present;
        manager->aliveEnemyCount = 99;
        c.setup(*manager);
        manager->CheckEnemy();
        EXPECT_EQ(manager->isEnemyPresents, c.present);
        EXPECT_EQ(manager->aliveEnemyCount, c.alive);
    }
}

TEST_F(ManagerStateTest, RemovingABurrowerTakesOutOnlyItsFirstEntry) {
    Manager* manager = MakeManager();
    auto* a = AddObjectWith<game::Burrower>("A");
    auto* b = AddObjectWith<game::Burrower>("B");
    // The same burrower is listed twice on purpose: removing a from {a, b, a} must leave {b, a},
    // with the order of the rest kept.
    manager->burrowerActive = {a, b, a};

    manager->RemoveBurrowerActive(a);
    ASSERT_EQ(manager->burrowerActive.size(), 2u);
    EXPECT_EQ(manager->burrowerActive[0].Get(), b);
    EXPECT_EQ(manager->burrowerActive[1].Get(), a);

    // Null matches no entry here, so the list keeps its length.
    manager->RemoveBurrowerActive(nullptr);
    EXPECT_EQ(manager->burrowerActive.size(), 2u);
}

// ---- Gates ----

TEST_F(ManagerStateTest, GatesAnswerFalseWithoutAManager) {
    EXPECT_FALSE(Manager::IsGame());
    EXPECT_FALSE(Manager::IsMenu());
    EXPECT_FALSE(Manager::IsEnding());
    EXPECT_FALSE(Manager::IsUserPresent());
    EXPECT_FALSE(Manager::IsUserAlive());
    EXPECT_FALSE(Manager::IsRoamCam());
    EXPECT_FALSE(Manager::IsLoadingScene());
    // The one gate that is open without a manager, since no load is under way that would hold
    // ordinary screens back.
    EXPECT_TRUE(Manager::CanShowNormalCanvas());
}

TEST_F(ManagerStateTest, ThePlayerControlsOnlyALiveTankInARunningUnpausedLevel) {
    struct Case {
        const char* what;
        std::function<void(Manager&)> change;
        bool canControl;
    };
    // Each case breaks one condition of an otherwise controllable level. A missing camera does not
    // take control away; the camera matters only while it exists and is roaming.
    const std::vector<Case> cases = {
        {"all clear", [](Manager&) {}, true},
        {"no tank", [](Manager& m) { m.user.Reset(); }, false},
        {"dead tank", [](Manager& m) { m.user->isAlive = false; }, false},
        {"paused", [](Manager& m) { m.isPaused = true; }, false},
        {"level over", [](Manager& m) { m.hasEnded = true; }, false},
        {"roaming camera", [](Manager& m) { m.thirdPersonCamera->useRoamCam = true; }, false},
        {"camera gone", [](Manager& m) { World::Destroy(&m.thirdPersonCamera->GetObject()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Manager* manager = MakeManager();
        manager->user = MakeUnit(Tank());
        // The camera has to be in place before the change runs, because the roaming case writes
        // through this handle and the last case destroys its object.
        manager->thirdPersonCamera = AddObjectWith<game::ThirdPersonCamera>("Camera");
        c.change(*manager);
        EXPECT_EQ(manager->CanControl(), c.canControl);
    }
}

// ---- Pause ----

TEST_F(ManagerStateTest, PauseIsRefusedDuringFadesLoadsAndProhibition) {
    struct Case {
        const char* what;
        std::function<void(Manager&)> setup;
    };
    const std::vector<Case> cases = {
        {"fade overlay", [](Manager&) { Manager::fadeIn = AddObjectWith<game::FadeIn>("FadeIn"); }},
        {"scene loader", [](Manager&) { Manager::loader = AddObjectWith<game::LoadScene>("Scene Loader"); }},
        {"switch already due", [](Manager&) { World::LoadScene("Menu"); }},
        {"prohibited", [](Manager& m) { m.isPauseProhibited = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Manager* manager = MakeManager();
        c.setup(*manager);
        // Pause returns whether the game is now paused, so a refusal gives false. The checks after
        // it make sure that a refusal leaves no half-done pause, such as stopped time with the
        // flag still off.
        EXPECT_FALSE(manager->Pause(true));
        EXPECT_FALSE(manager->isPaused);
        EXPECT_EQ(Clock::TimeScale(), 1.f);
        EXPECT_FALSE(engine::Audio::IsListenerPaused());
    }
}

TEST_F(ManagerStateTest, PauseStopsTimeAndTheListenerAndUnpauseRestoresThem) {
    Manager* manager = MakeManager();
    EXPECT_TRUE(manager->Pause(true));
    EXPECT_TRUE(manager->isPaused);
    EXPECT_EQ(Clock::TimeScale(), 0.f);
    EXPECT_TRUE(engine::Audio::IsListenerPaused());

    // False here is success, not refusal: the result is the new paused state.
    EXPECT_FALSE(manager->Pause(false));
    EXPECT_FALSE(manager->isPaused);
    EXPECT_EQ(Clock::TimeScale(), 1.f);
    EXPECT_FALSE(engine::Audio::IsListenerPaused());
}

TEST_F(ManagerStateTest, PausedGameHoldsTheEnemyCheck) {
    Manager* manager = MakeManager();
    Spawn(Bug("Pawn"));
    manager->Pause(true);
    // Two seconds' worth of frames pass, but with a time scale of 0 the one-second wait of the
    // enemy check does not advance.
    Frames(120);
    EXPECT_FALSE(manager->isEnemyPresents);
    manager->Pause(false);
    // The pause began before a single frame had run, so the full second is still to come and takes
    // all of these 60 frames.
    Frames(60);
    EXPECT_TRUE(manager->isEnemyPresents);
}

// ---- Level end ----

TEST_F(ManagerStateTest, LevelCompletesOnlyWithALiveTankAndNoLoadUnderWay) {
    struct Case {
        const char* what;
        std::function<void(Manager&)> setup;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"tank alive", [](Manager&) {}, true},
        // It died to a missile still in flight during the last wait: the game-over path stands.
        {"tank died during the last wait", [](Manager& m) { m.user->isAlive = false; }, false},
        {"no tank", [](Manager& m) { m.user.Reset(); }, false},
        {"scene load under way", [](Manager&) { Manager::loader = AddObjectWith<game::LoadScene>("Loader"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Manager* manager = MakeManager();
        manager->user = MakeUnit(Tank());
        c.setup(*manager);
        // The call is static and reaches the manager made above without being given it.
        Manager::OnLevelComplete();
        EXPECT_EQ(manager->hasEnded, c.ends);
    }
}

TEST_F(ManagerStateTest, LevelCompleteWithoutAManagerDoesNothing) {
    Manager::OnLevelComplete();
    EXPECT_TRUE(GameLog().empty());
}

TEST_F(ManagerStateTest, LevelScoreAndHighScoreDropTheFraction) {
    struct Case {
        float curHp;
        int score;
        int levelScore;
        int highScore;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int intMax = std::numeric_limits<int>::max();
    // The high score is hit points times score / 100, taken from the unrounded hit points:
    // starting from 57 instead of 57.8 would give 142, not 144. NaN becomes 0, and values too
    // large for an int stop at its maximum.
    const Case cases[] = {
        {57.8f, 250, 57, 144}, // 57.8 x 2.5 = 144.5
        {100.f, 0, 100, 0},    {0.99f, 100, 0, 0},          {100.f, 1000, 100, 1000},
        {nan, 250, 0, 0},      {3e9f, 250, intMax, intMax}, {1e30f, 1000, intMax, intMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curHp);
        EXPECT_EQ(Manager::LevelScoreOf(c.curHp), c.levelScore);
        EXPECT_EQ(Manager::HighScoreOf(c.curHp, c.score), c.highScore);
    }
    // A plain cast of a double outside the int range is undefined in C++, so the lower end is held
    // at the minimum as well. In range the fraction is dropped towards zero: -2.7 becomes -2, not
    // -3.
    EXPECT_EQ(Manager::TruncateToInt(-3e9), std::numeric_limits<int>::min());
    EXPECT_EQ(Manager::TruncateToInt(-2.7), -2);
}

// ---- Scene loading ----

TEST_F(ManagerFlowTest, ASecondLoadRequestWhileOneIsUnderWayIsDropped) {
    // No manager exists in this test, so this form of loading must work without one.
    Manager::LoadScene("Level - 3", 1);
    EXPECT_TRUE(Manager::IsLoadingScene());
    EXPECT_FALSE(Manager::CanShowNormalCanvas());
    // Both forms of the call are tried, with and without the second argument, as each has to stop
    // at the load already under way.
    Manager::LoadScene("Menu", 1);
    Manager::LoadScene("Menu");
    // The engine logs every switch it has to ignore; none reached it.
    for (const std::string& line : FullLog())
        EXPECT_EQ(line.find("ignored"), std::string::npos) << line;
}

TEST_F(ManagerFlowTest, ALoadRequestWhileTheLoaderExistsIsDropped) {
    // The loader object alone is enough to block a request, even though no switch has been asked
    // of the engine yet.
    Manager::loader = AddObjectWith<game::LoadScene>("Scene Loader");
    Manager::LoadScene("Menu");
    Manager::LoadScene("Menu", 2);
    EXPECT_FALSE(World::IsSceneSwitchPending());
}

TEST_F(ManagerFlowTest, DelayedLoadBelongsToTheManagerThatWasAsked) {
    Manager* manager = MakeManager();
    manager->LoadScene("Level - 2", 1, 5.f);
    // Five seconds are 300 frames. One short of that, nothing may have started.
    Frames(299);
    EXPECT_FALSE(Manager::IsLoadingScene());
    Frames(1);
    EXPECT_TRUE(Manager::IsLoadingScene());

    Restart();
    manager = MakeManager();
    manager->LoadScene("Level - 2", 1, 5.f);
    Frames(60);
    // The wait is one second old when its manager goes. The 300 frames that follow carry the clock
    // past the fifth second, so a wait that outlived the manager would show up as a load.
    World::Destroy(&manager->GetObject());
    Frames(300);
    EXPECT_FALSE(Manager::IsLoadingScene());
}

TEST_F(ManagerFlowTest, SetAllCanvasReachesEveryActiveScreenThroughTheHandlerItHas) {
    std::vector<std::string> calls;
    // The handlers outlive this call, so they copy the name, while calls is taken by reference
    // because it belongs to the test and is read after SetAllCanvas.
    auto screen = [&](const std::string& name, bool plain, bool paged, bool active = true) {
        Object* o = World::CreateObject(name);
        o->SetTag("Canvas");
        auto* canvas = o->AddComponent<game::CanvasEntity>();
        if (plain)
            canvas->setDelegate = [&calls, name](bool flag) {
                calls.push_back(name + " " + std::to_string(flag));
            };
        if (paged)
            canvas->setDelegateType = [&calls, name](bool flag, int page) {
                calls.push_back(name + " " + std::to_string(flag) + " page " + std::to_string(page));
            };
        o->SetActive(active);
    };
    // A screen without any handler comes first: the loop must go on past it.
    screen("Bare", false, false);
    screen("Help", false, true);
    screen("Play", true, false);
    screen("Hidden", true, false, false);
    // This screen has a handler but no Canvas tag, so an entry from it would mean that the search
    // went by component instead of by tag.
    World::CreateObject("Untagged")->AddComponent<game::CanvasEntity>()->setDelegate = [&](bool) {
        calls.push_back("Untagged");
    };

    Manager::SetAllCanvas(false, false);
    // Help has just the paged handler and gets page 0. Bare has none, Hidden is inactive and
    // Untagged lacks the tag, so none of them leaves an entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"Help 0 page 0", "Play 0"}));

    calls.clear();
    Manager::SetAllCanvas(false, true);
    EXPECT_TRUE(calls.empty()) << "forced hiding goes around the handlers";
}

TEST_F(ManagerFlowTest, SwitchingScenesRestoresTimeAndSwitchesThePlayerCameraOff) {
    Manager* manager = MakeManager();
    auto* rig = AddObjectWith<game::ThirdPersonCamera>("Rig");
    rig->mainCam = rig->GetObject().AddComponent<engine::Camera>();
    manager->thirdPersonCamera = rig;
    // Time stands still as it does in a paused game. If the switch did not put it back to 1, the
    // next scene would start frozen.
    Clock::SetTimeScale(0.f);

    Manager::InstantLoadSceneCompleteInit();
    EXPECT_EQ(Clock::TimeScale(), 1.f);
    EXPECT_FALSE(rig->mainCam->Enabled());

    // Without a camera there is nothing to switch off.
    manager->thirdPersonCamera.Reset();
    // There is no value to compare: the test passes if the call returns with no camera set.
    Manager::InstantLoadSceneCompleteInit();
}

TEST_F(ManagerFlowTest, EachFadeRequestMakesANewOverlay) {
    // SetFadeIn builds its overlay from the template of this name, so it has to be written before
    // the first request.
    WriteTemplate("FadeIn", R"({ "name": "FadeIn", "components": [ { "type": "FadeIn" } ] })");
    game::FadeIn* first = Manager::SetFadeIn(0.35f, false);
    game::FadeIn* second = Manager::SetFadeIn(0.35f, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The suffix shows that the overlay is an instance made from the template.
    EXPECT_EQ(first->GetObject().Name(), "FadeIn(Clone)");
}

} // namespace
