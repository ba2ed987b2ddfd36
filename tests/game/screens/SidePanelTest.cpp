/*
 * Drives the notice, side warning and hull panels over a running level scene and checks what they
 * show, for how long, and what a pause or a scene load does to them. A test calls Level() first,
 * asks a panel for something through its own methods, then steps frames until the effect can be
 * seen. Reload() switches to the same scene again, which is how the tests see that waiting
 * requests, follow-ups, warnings and arrows do not outlive a run. The last test counts heap calls
 * around notice requests once the panel has been shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/scene/Operator.h"
#include "game/player/SideWarningArrow.h"
#include "game/player/Tank.h"
#include "game/screens/CanvasSideHullNotify.h"
#include "game/screens/CanvasSideNotice.h"
#include "game/screens/CanvasSideWarning.h"
#include "tests/game/screens/ScreenFixture.h"
#include "tools/allocations/AllocationCounter.h"

using engine::Clock;
using engine::World;
using game::Manager;

namespace {

// The three side panels from the game's data, over a level scene.
class SidePanelTest : public test::ScreenFixture {
protected:
    // A failed ASSERT returns from this helper alone, so the calling test would still go on
    // without its scene. Two frames run before the tank is looked up, and a level without a tank
    // is accepted.
    void Level(int level = 4) {
        ASSERT_TRUE(World::BuildScene("Level - " + std::to_string(level)));
        Frames(2);
        if (game::Tank* t = Manager::tank.Get()) t->stopMissile = true;
    }
    static game::CanvasSideNotice* Notice() { return Manager::GetCanvasSideNotice(); }
    static game::CanvasSideWarning* Warning() { return Manager::GetCanvasSideWarning(); }
    static game::CanvasSideHullNotify* Hull() { return Manager::GetCanvasSideHullNotify(); }
    static std::string Shown() { return std::string(Notice()->content->GetText()); }
    // The same scene again, switched as the scene loader switches: the screens are hidden first.
    static void Reload() {
        Manager::InstantLoadSceneCompleteInit();
        World::LoadScene(World::SceneName());
        Frames(2);
    }
    // Counts the voices the audio engine lists, not the requests made, so a warning that still
    // waits for its turn counts as 0. A voice qualifies when its clip name holds both words.
    static int WarningCalls() {
        int n = 0;
        for (const engine::Audio::VoiceInfo& v : engine::Audio::Voices())
            if (v.clip.find("Warning") != std::string::npos && v.clip.find("Operator") != std::string::npos)
                ++n;
        return n;
    }
    // Hidden arrows count here too, because CountNamed looks at the name and not at the active
    // state. ShownArrows leaves them out, so an arrow resting in the pool is the difference
    // between the two.
    static int ArrowObjects() { return CountNamed("SideWarningArrow(Clone)"); }
    static int ShownArrows() {
        int n = 0;
        for (engine::Object* o : World::AllObjects())
            if (o->Name() == "SideWarningArrow(Clone)" && o->ActiveInHierarchy()) ++n;
        return n;
    }
};

TEST_F(SidePanelTest, ANoticeWithTheTextOnScreenIsDroppedTheSameTextLaterIsShownAgain) {
    Level();
    Notice()->Init(2.f, "Header", "First", {});
    // Running out of time is not a failure here: 0.3 s is at most 18 frames, and the check that
    // follows reports what was on screen.
    RunFor(0.3, [] { return Shown() == "First"; });
    EXPECT_EQ(Shown(), "First");
    EXPECT_EQ(Notice()->header->GetText(), "Header");
    EXPECT_TRUE(IsUp(Notice()));
    Notice()->Init(2.f, "Header", "First", {});
    RunFor(2.1, [] { return Shown().empty(); });
    EXPECT_EQ(Shown(), "") << "closed after its time";
    // A queued duplicate would come up once the panel is free, so the wait goes on past the
    // closing. It ends early on any text, which the next check would then report.
    RunFor(2.5, [] { return !Shown().empty(); });
    EXPECT_EQ(Shown(), "") << "the duplicate was dropped, not queued";
    Notice()->Init(2.f, "Header", "First", {});
    RunFor(0.3, [] { return Shown() == "First"; });
    EXPECT_EQ(Shown(), "First");
}

TEST_F(SidePanelTest, AFollowUpRunsOnceWhenItsNoticeTimesOutAndNeverWhenALoadHidesIt) {
    Level();
    int timedOut = 0;
    Notice()->Init(1.f, "Header", "Timed", [&] { ++timedOut; });
    RunFor(1.5, [&] { return timedOut > 0; });
    // The wait above stops at the first call, so another 60 frames run to catch a second one.
    Frames(60);
    EXPECT_EQ(timedOut, 1);

    int hidden = 0;
    Notice()->Init(3.f, "Header", "Hidden", [&] { ++hidden; });
    RunFor(0.3, [] { return Shown() == "Hidden"; });
    Reload();
    // Five seconds outlast the three the notice asked for, so a timer that survived the load would
    // have run the follow-up by now.
    Frames(5 * 60);
    EXPECT_EQ(hidden, 0);
}

TEST_F(SidePanelTest, ARequestWaitingWhileTheSameSceneIsLoadedAgainIsDropped) {
    Level();
    Notice()->Init(3.f, "Header", "Up", {});
    RunFor(0.3, [] { return Shown() == "Up"; });
    Notice()->Init(1.f, "Header", "Stale", {});
    // Half a second in, the first notice still has more than two of its three seconds left, so the
    // second request is still waiting when the scene changes.
    Frames(30);
    // A retry of the same level: the scene's name is the same, but the request belongs to the last run.
    Reload();
    Frames(5 * 60);
    EXPECT_NE(Shown(), "Stale");
}

TEST_F(SidePanelTest, ARequestNeverReplacesANoticeWhoseFollowUpStillWaits) {
    Level();
    int first = 0;
    int second = 0;
    // Both find the panel free within the same quarter second.
    Notice()->Init(1.f, "Header", "First", [&] { ++first; });
    Notice()->Init(1.f, "Header", "Second", [&] { ++second; });
    RunFor(0.5, [] { return !Shown().empty(); });
    // The wait ends at the first text to appear. Ten more frames give the other request its chance
    // to overwrite it.
    Frames(10);
    EXPECT_EQ(Shown(), "First");
    RunFor(2.0, [] { return Shown() == "Second"; });
    // The count is read once the second text is up, so the first follow-up must have run by the
    // handover, and run once.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Shown(), "Second");
    RunFor(2.0, [&] { return second > 0; });
    EXPECT_EQ(second, 1);
}

TEST_F(SidePanelTest, WhilePausedNoticesAndTheHullPanelDoNotRunOut) {
    Level();
    Notice()->Init(1.f, "Header", "Paused", {});
    RunFor(0.3, [] { return Shown() == "Paused"; });
    // The hit brings up the hull panel beside the notice, so a single pause covers both timers.
    Manager::tank->entity->Damaged(nullptr, 10.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    Frames(30);
    ASSERT_TRUE(IsUp(Hull()));
    Clock::SetTimeScale(0.f);
    // At normal speed these 600 frames would be ten seconds, well past the notice's one second and
    // the hull panel's six.
    Frames(10 * 60);
    EXPECT_EQ(Shown(), "Paused");
    EXPECT_TRUE(IsUp(Hull()));
    // The checks made during the pause are non-fatal, so the time scale is put back even when one
    // of them fails.
    Clock::SetTimeScale(1.f);
}

TEST_F(SidePanelTest, TheHullPanelShowsForSixSecondsAfterEachHitButNotAtTheStartNorForTheLastHit) {
    Level();
    game::Entity* hull = Manager::tank->entity.Get();
    Frames(60);
    EXPECT_FALSE(IsUp(Hull())) << "the start of the level is no change";
    // From a full hull of 100 this leaves 73.5, shown as the text, and 73.5 / 100 = 0.735 on the
    // slider.
    hull->Damaged(nullptr, 26.5f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    Frames(30);
    EXPECT_TRUE(IsUp(Hull()));
    EXPECT_EQ(Hull()->iconText->GetText(), "73.5");
    EXPECT_NEAR(Hull()->slider->Value(), 0.735f, 1e-4f);
    RunFor(7.0, [] { return !IsUp(Hull()); });
    // Measured from the panel's own startTime rather than from the hit. The upper bound below
    // allows 0.3 s beyond the six seconds.
    const double shownFor = Clock::Time() - Hull()->startTime;
    EXPECT_FALSE(IsUp(Hull()));
    EXPECT_GE(shownFor, 6.0);
    EXPECT_LE(shownFor, 6.3);
    // Far more than the 73.5 left, so this hit destroys the tank. The panel is already down, so if
    // it came up now a new period would have started.
    hull->Damaged(nullptr, 1000.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    Frames(60);
    EXPECT_FALSE(IsUp(Hull())) << "the hit that destroys the tank starts no new period";
}

TEST_F(SidePanelTest, TheSideWarningTracksEachUnitOnceAndWarnsOncePerAppearance) {
    Level();
    game::Entity* unit = Spawn(Bug("Bomber", Manager::tank->t->Position() + glm::vec3(100.f, 0.f, 0.f)));
    // The field holds the squared distance, so this stands for 200 units, whatever the spawn
    // position says. The slider value of 0.6 checked below belongs to that distance.
    unit->distanceToTarget = 200.f * 200.f;
    game::CanvasSideWarning* panel = Warning();
    panel->Add(unit);
    // The second Add of a tracked unit must change nothing: a second slot or arrow would outlive
    // the single Remove further down.
    panel->Add(unit);
    EXPECT_EQ(ShownArrows(), 1);
    EXPECT_EQ(panel->Count(), 1);
    // Removing a unit that was never added must leave the tracked one in place.
    panel->Remove(Spawn(Bug("Stranger")));
    EXPECT_EQ(panel->Count(), 1);
    RunFor(0.3, [&] { return IsUp(panel); });
    EXPECT_TRUE(IsUp(panel));
    EXPECT_EQ(panel->iconText->GetText(), "1");
    // With one unit tracked, the nearest and the farthest are the same arrow.
    EXPECT_EQ(panel->near.Get(), panel->far.Get());
    EXPECT_NEAR(panel->slider->Value(), 0.6f, 1e-4f);
    EXPECT_TRUE(game::CanvasSideWarning::HasNearTarget());
    RunFor(1.0, [] { return WarningCalls() > 0; });
    EXPECT_EQ(WarningCalls(), 1) << "the operator warns as the panel appears";

    panel->Remove(unit);
    EXPECT_EQ(ShownArrows(), 0);
    EXPECT_EQ(panel->Count(), 0);
    // What was chosen of the arrow reads empty at once, as of an arrow that is gone.
    EXPECT_FALSE(panel->near);
    EXPECT_FALSE(panel->far);
    EXPECT_FALSE(game::CanvasSideWarning::HasNearTarget());
    RunFor(0.5, [&] { return IsDown(panel); });
    EXPECT_TRUE(IsDown(panel));

    // The arrows went back to their pool: the next unit's arrow is one of them, not one more.
    game::Entity* next = Spawn(Bug("Scout", Manager::tank->t->Position() + glm::vec3(-100.f, 0.f, 0.f)));
    // Taken after the spawn and just before Add, so a newly made arrow would raise the number.
    // Reusing a pooled one leaves the total as it is and changes only how many are shown.
    const int made = ArrowObjects();
    panel->Add(next);
    EXPECT_EQ(ArrowObjects(), made);
    EXPECT_EQ(ShownArrows(), 1);
    EXPECT_EQ(panel->Count(), 1);
    panel->Remove(next);
    EXPECT_EQ(ShownArrows(), 0);
}

TEST_F(SidePanelTest, AWarningDueWhenTheLevelEndsIsNotGivenInTheNextScene) {
    Level();
    game::Operator* voice = Manager::GetOperator();
    ASSERT_NE(voice, nullptr);
    // Keeps the operator busy, so the warning that comes with the panel cannot be spoken at once.
    // The ASSERT after it makes sure the test really starts from that state.
    voice->Sir();
    ASSERT_TRUE(voice->aud->IsPlaying());
    game::Entity* unit = Spawn(Bug("Tanker", Manager::tank->t->Position() + glm::vec3(100.f, 0.f, 0.f)));
    Warning()->Add(unit);
    RunFor(0.3, [] { return IsUp(Warning()); });
    ASSERT_TRUE(IsUp(Warning()));
    // The operator is still speaking: the warning waits, and the level goes before it is due.
    Reload();
    Frames(5 * 60);
    EXPECT_EQ(WarningCalls(), 0);
    EXPECT_EQ(ArrowObjects(), 0) << "every arrow goes with the scene";
}

TEST_F(SidePanelTest, TheNearestAndFarthestAreFoundInWhicheverSlotsTheyHoldAsUnitsComeAndGo) {
    Level();
    game::CanvasSideWarning* panel = Warning();
    // Takes a plain distance and stores its square, the form the panel compares. MakeUnit is used
    // instead of Spawn, so these units are given no position here.
    const auto unitAt = [](const char* name, float distance) {
        game::Entity* e = MakeUnit(Bug(name));
        e->distanceToTarget = distance * distance;
        return e;
    };
    // Turns a slot number into the unit its arrow follows. The slot must be valid and filled: the
    // cast would make a negative number a huge index.
    const auto tracked = [panel](int slot) { return panel->list[static_cast<size_t>(slot)]->entity.Get(); };
    game::Entity* first = unitAt("First", 50.f);
    game::Entity* second = unitAt("Second", 60.f);
    game::Entity* farthest = unitAt("Farthest", 400.f);
    for (game::Entity* e : {first, second, farthest})
        panel->Add(e);
    // The low slots empty and one fills again: the farthest still holds the highest slot.
    panel->Remove(first);
    panel->Remove(second);
    // The farthest unit sits in slot 2 while one unit is left. The new one takes a low slot,
    // giving a count of 2, so a search that looked at just the first two slots would miss slot 2.
    game::Entity* nearest = unitAt("Nearest", 20.f);
    panel->Add(nearest);
    EXPECT_EQ(panel->Count(), 2);
    EXPECT_EQ(tracked(panel->ChooseSlot(true)), nearest);
    EXPECT_EQ(tracked(panel->ChooseSlot(false)), farthest);
    // Now the farthest unit is the newest one and fills the remaining low slot, so neither the
    // highest slot nor the order of adding can stand in for comparing distances.
    game::Entity* later = unitAt("Later", 500.f);
    panel->Add(later);
    EXPECT_EQ(panel->Count(), 3);
    EXPECT_EQ(tracked(panel->ChooseSlot(false)), later);
    EXPECT_TRUE(panel->IsListOverlap(panel->ChooseSlot(false), 360));

    // A new scene empties the list; what comes after is counted from the first slot again.
    Reload();
    EXPECT_EQ(panel->Count(), 0);
    game::Entity* next = unitAt("Next", 100.f);
    panel->Add(next);
    EXPECT_EQ(panel->Count(), 1);
    EXPECT_EQ(tracked(panel->ChooseSlot(true)), next);
}

TEST_F(SidePanelTest, WithEverySlotTakenAUnitGoesUntrackedAndLeavesNoArrow) {
    Level();
    game::CanvasSideWarning* panel = Warning();
    for (int i = 0; i < game::CanvasSideWarning::kSlots; ++i)
        panel->Add(MakeUnit(Bug("U" + std::to_string(i))));
    EXPECT_EQ(panel->Count(), game::CanvasSideWarning::kSlots);
    // Read with the list full, so an arrow made for the refused unit and left behind would show as
    // one more object.
    const int arrows = ArrowObjects();
    panel->Add(MakeUnit(Bug("Extra")));
    Frames(1);
    EXPECT_EQ(panel->Count(), game::CanvasSideWarning::kSlots);
    EXPECT_EQ(ArrowObjects(), arrows);
}

} // namespace

TEST_F(SidePanelTest, NoticesMetForTheFirstTimeInPlayCostNoHeapCall) {
    Level();
    // The panel's sound and text have been shown once, as at a level's start.
    Notice()->Init(0.3f, "Header", "Warm up", {});
    ASSERT_TRUE(RunFor(1.5, [] { return Shown() == "Warm up"; }));
    ASSERT_TRUE(RunFor(1.5, [] { return Shown().empty(); }));

    // Longer than a string's inner room; each asked for while the one before is still up, so it
    // waits on the panel.
    const std::string texts[] = {
        "Weakest melee class, minor attributes, seen here for the first time",
        "Pirate, has missile system attached, can jump upward and over the hills",
        "Elite class, moves slow, weakspots are its eyes, stay out of its reach",
    };
    // Counted over the requests themselves (the level around the panel allocates as it plays).
    long allocated = 0;
    // The count is read right before and right after Init, which keeps the frames, the waits and
    // the text checks out of the sum.
    for (const std::string& text : texts) {
        const long before = allocations::Count();
        Notice()->Init(0.5f, "A header longer than sixteen", text, {});
        allocated += allocations::Count() - before;
        // Waiting until this text is up means the next pass makes its request while the panel is
        // taken. Two seconds cover the half second the earlier notice still holds it.
        EXPECT_TRUE(RunFor(2.0, [&] { return Shown() == text; })) << text;
        EXPECT_EQ(Notice()->header->GetText(), "A header longer than sixteen");
    }
    // Under the address sanitizer each request's routine frame comes from the heap by design.
    if (engine::BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocated, 0);
    }
}
