/*
 * Drives enemy waves frame by frame and checks where, when and how many units come out. A typical
 * wave test has Make build the wave from JSON, steps one frame, calls Spawn and then runs frames
 * at 60 a second until the wave has removed itself. Units come out either directly around a point
 * or through a burrower that digs holes for them. Results are read from the active objects in the
 * world, from what the test units noted as they appeared, or from the manager's counts. Spawn
 * points are static on Manager and outlive a manager, so a new scene has to start with that list
 * empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/bugs/Pawn.h"
#include "game/bugs/Slug.h"
#include "game/core/waves/Burrowee.h"
#include "game/core/waves/Burrower.h"
#include "game/core/waves/HostSpawn.h"
#include "game/core/waves/InstantSpawner.h"
#include "game/core/waves/Spawner.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/game/core/WaveFixture.h"

using engine::Clock;
using engine::World;
using game::Burrower;
using game::Entity;
using game::Manager;
using game::Spawner;
using test::WaveTestProbe;
using test::WaveTestUnit;

namespace {

// Drops the height, so that lengths compare with ranges and spacings measured along the ground.
glm::vec3 Flat(glm::vec3 v) {
    return {v.x, 0.f, v.z};
}

// ---- Spawn placement ----

class SpawnerPlacementTest : public test::WaveFixture {
protected:
    void SetUp() override {
        WaveFixture::SetUp();
        WaveScene();
    }
};

TEST_F(SpawnerPlacementTest, SharedPointsMatchOnlyGroupsOfTheSameNumberAndRange) {
    Manager::AddSpawnPoint(false, 1, 60);
    // An ungrouped record is stored but never offered for sharing, even when its number and range
    // both match.
    EXPECT_EQ(Manager::GetSameGroupSpawnPointIndex(1, 60), -1);
    Manager::AddSpawnPoint(true, 1, 80);
    Manager::AddSpawnPoint(true, 1, 60);
    Manager::AddSpawnPoint(true, 1, 60);
    // Records are now 0 (ungrouped, 1/60), 1 (1/80), 2 and 3 (both 1/60). The lookup gives the
    // first match, 2, so later groups settle on one point despite the duplicate.
    EXPECT_EQ(Manager::GetSameGroupSpawnPointIndex(1, 60), 2);
    EXPECT_EQ(Manager::GetSameGroupSpawnPointIndex(1, 80), 1);
    EXPECT_EQ(Manager::GetSameGroupSpawnPointIndex(2, 60), -1);
    // Each record drew its own point that far from the tank, on the ground.
    for (const game::SpawnPoint& p : Manager::spawnPoint) {
        // The length is taken from the origin, so this check relies on the tank standing at x = z
        // = 0.
        EXPECT_NEAR(glm::length(Flat(p.point)), static_cast<float>(p.rangeFromUser), 1e-3f);
        EXPECT_NEAR(p.point.y, 0.f, 1e-4f);
    }
}

TEST_F(SpawnerPlacementTest, APointAtNoDistanceIsTheGroundUnderTheTankAndOffTheGroundStaysPut) {
    tank->t->SetPosition({30.f, 5.f, -20.f});
    const glm::vec3 under = manager->GetSpawnPosFromUser(0);
    EXPECT_NEAR(glm::length(under - glm::vec3(30.f, 0.f, -20.f)), 0.f, 1e-4f);
    // At x = 5000 there is no ground to drop onto, so the point keeps the tank's own height of 5.
    // Only the height is checked, because the direction of the 10 units is drawn at random.
    tank->t->SetPosition({5000.f, 5.f, 0.f});
    EXPECT_NEAR(manager->GetSpawnPosFromUser(10).y, 5.f, 1e-4f);
}

TEST_F(SpawnerPlacementTest, ANewScenesManagerForgetsTheOldScenesSpawnPoints) {
    Manager::AddSpawnPoint(true, 1, 60);
    // The list is static, so replacing the manager would not empty it by itself; the new one must
    // clear it.
    MakeManager(SceneType::Game);
    EXPECT_TRUE(Manager::spawnPoint.empty());
}

TEST_F(SpawnerPlacementTest, AGroupComesOutOneAtOnceAndTheRestAFewTenthsApart) {
    manager->SetPool(game::Pool::Asteroid, 3, {50.f, 0.f, 0.f}, 4);
    // The first is out, and counted, before the call returns.
    EXPECT_EQ(WaveTestUnit::Seen().size(), 1u);
    EXPECT_EQ(manager->aliveEnemyCount, 1);
    Frames(60);
    const auto seen = SeenWith("A");
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 1; i < seen.size(); ++i) {
        const double gap = seen[i].time - seen[i - 1].time;
        EXPECT_GE(gap, 0.1 - 1e-6);
        // A wait ends on the first frame at or after its time, so a drawn gap of 0.5 s can show up
        // one frame, 1/60 s, later.
        EXPECT_LE(gap, 0.5 + 1.0 / 60.0 + 1e-6);
    }
    for (const auto& s : seen) {
        // The axes are checked apart because the spread is a square: a corner unit may be 4 *
        // sqrt(2), about 5.66, from the centre.
        EXPECT_LE(std::abs(s.position.x - 50.f), 4.f + 1e-4f);
        EXPECT_LE(std::abs(s.position.z), 4.f + 1e-4f);
    }
}

TEST_F(SpawnerPlacementTest, ShufflingKeepsStaticWavesInPlaceAndDrawsOncePerWave) {
    std::vector<engine::Ref<Spawner>> waves;
    for (int i = 0; i < 4; ++i) {
        engine::Object* o = World::CreateObject("Wave " + std::to_string(i));
        Spawner* s = o->AddComponent<Spawner>();
        // Waves 0 and 2 are pinned, which leaves 1 and 3 as the pair that may trade places.
        s->isStatic = i == 0 || i == 2;
        waves.emplace_back(s);
    }
    int draws = 0;
    // Counts the draws while returning well-spread values: the product wraps at 32 bits, so the
    // first draw gives 2654435761 and the second 1013904226.
    engine::Random::SetSource([&draws] { return static_cast<uint32_t>(++draws * 2654435761u); });
    const std::vector<engine::Ref<Spawner>> before = waves;
    Manager::RandomizeSpawnerOrder(waves);
    // Four draws for four waves, though two of them cannot move: the number of draws depends on
    // the length of the list, not on which waves are static.
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(waves[0], before[0]);
    EXPECT_EQ(waves[2], before[2]);
    // Every wave static: nothing moves, but the draws are made all the same.
    for (auto& w : waves)
        w->isStatic = true;
    draws = 0;
    const std::vector<engine::Ref<Spawner>> fixed = waves;
    Manager::RandomizeSpawnerOrder(waves);
    EXPECT_EQ(waves, fixed);
    EXPECT_EQ(draws, 4);
    // The source refers to the local counter, so it has to be replaced before the test returns; a
    // later draw would otherwise write to a variable that is gone.
    engine::Random::SetSource({});
}

TEST_F(SpawnerPlacementTest, EveryCreatureAsksForTheSameSizeOfHole) {
    for (game::BugPool kind :
         {game::BugPool::Pawn, game::BugPool::Queen, game::BugPool::Deinolithe, game::BugPool::Titan})
        EXPECT_EQ(manager->GetBugHoleSize(kind), 1);
}

// ---- Burrow spawner ----

class BurrowerTest : public test::WaveFixture {
protected:
    void SetUp() override {
        WaveFixture::SetUp();
        WaveScene();
    }
    // A burrow wave of the given groups, started at once.
    Spawner* BurrowWave(const std::string& groups, bool isStarted = true) {
        // Make gives null for a template it refuses, hence the null checks below. The closing
        // delay is fixed at 1 s, so tests can work out when the wave should be gone.
        engine::Object* wave = Make("Burrow", WaveJson(R"("delayWhenFinished": [1, 1])", groups));
        Spawner* s = wave ? wave->GetComponent<Spawner>() : nullptr;
        // Keep this frame between Make and Spawn; the tests that build a wave by hand step the
        // same single frame first.
        Frames(1);
        if (s && isStarted) s->Spawn();
        return s;
    }
    // The creatures of a kind that are out of their pool.
    template <class Kind> std::vector<Kind*> Out() {
        std::vector<Kind*> out;
        // Objects waiting in a pool are inactive, so the hierarchy check is what tells a creature
        // that is out from a spare one.
        for (engine::Object* o : World::AllObjects())
            if (o->ActiveInHierarchy())
                if (Kind* k = o->GetComponent<Kind>()) out.push_back(k);
        return out;
    }
};

TEST_F(BurrowerTest, CreaturesComeUpAroundAPointNearTheTankFromBelowTheGround) {
    // Held as a Ref because the wave destroys itself when done: the Ref then reads as false,
    // whereas a raw pointer would dangle.
    engine::Ref<Spawner> wave = BurrowWave(
        Group(R"("pool": "Pawn", "count": 3, "rangeFromUser": 60, "spacing": 10, "interval": [0.5, 0.5])"));
    Frames(60 * 3);
    const auto pawns = Out<game::Pawn>();
    ASSERT_EQ(pawns.size(), 3u);
    for (game::Pawn* p : pawns) {
        const glm::vec3 at = p->entity->t->Position();
        // Within the spacing plus the rim of the spawn point, which is 60 from the tank.
        EXPECT_NEAR(glm::length(Flat(at)), 60.f, 10.f + 2.f + 1e-3f);
        EXPECT_EQ(p->processBehavior, &game::Pawn::Crawl);
    }
    // Done with its groups, the wave is gone and the spawn points with it.
    EXPECT_FALSE(wave);
    EXPECT_TRUE(Manager::spawnPoint.empty());
}

TEST_F(BurrowerTest, AWorkingBurrowerKeepsTheFieldOccupiedWithNoCreatureAlive) {
    // No template for the kind: holes are dug and nothing comes up.
    engine::Ref<Spawner> wave =
        BurrowWave(Group(R"("pool": "Queen", "count": 3, "rangeFromUser": 60, "interval": [2, 2])"));
    // After 1.5 s the wave is still within its 2 s intervals, so the burrower is registered as
    // active and by itself keeps the enemy flag up.
    Frames(90);
    EXPECT_EQ(manager->aliveEnemyCount, 0);
    EXPECT_TRUE(manager->isEnemyPresents);
    ASSERT_EQ(manager->burrowerActive.size(), 1u);
    // Eight more seconds outlast three 2 s intervals and the 1 s closing delay.
    Frames(60 * 8);
    EXPECT_FALSE(wave);
    EXPECT_TRUE(manager->burrowerActive.empty());
    // Called directly so that the flag reflects the emptied burrower list now, whenever the
    // manager would next have looked.
    manager->CheckEnemy();
    EXPECT_FALSE(manager->isEnemyPresents);
}

TEST_F(BurrowerTest, TheSecondGroupStartsHalfASecondToTwoAndAHalfAfterTheFirst) {
    // The pause between groups is random, so it is sampled in six worlds. SetUp has already built
    // the first, which is why row 0 skips the restart.
    for (int row = 0; row < 6; ++row) {
        if (row > 0) {
            Restart();
            WaveScene();
        }
        BurrowWave(Group(R"("pool": "Pawn", "count": 1, "rangeFromUser": 60, "interval": [0, 0])") + "," +
                   Group(R"("pool": "Slug", "count": 1, "rangeFromUser": 60, "interval": [0, 0])"));
        // -1 means not seen yet. Each kind's first sighting is kept, and the loop ends with the
        // slug or after 5 s, so a missing creature fails the assertions below instead of hanging.
        double pawnAt = -1.0, slugAt = -1.0;
        for (int i = 0; i < 60 * 5 && slugAt < 0.0; ++i) {
            Frames(1);
            if (pawnAt < 0.0 && !Out<game::Pawn>().empty()) pawnAt = Clock::Time();
            if (slugAt < 0.0 && !Out<game::Slug>().empty()) slugAt = Clock::Time();
        }
        ASSERT_GE(pawnAt, 0.0);
        ASSERT_GE(slugAt, 0.0);
        EXPECT_GE(slugAt - pawnAt, 0.5 - 1e-6) << row;
        // Sightings are made once a frame, so a pause of 2.5 s may be measured as up to about
        // 2.517 s.
        EXPECT_LE(slugAt - pawnAt, 2.5 + 1.0 / 60.0 + 1e-6) << row;
    }
}

TEST_F(BurrowerTest, GroupsSharingANumberAndRangeDigAroundTheSamePoint) {
    // Both groups carry number 4 and range 80. Without sharing, each would draw its own point 80
    // from the tank, and the two could lie as much as 160 apart, far beyond the limit of 10
    // checked below.
    BurrowWave(
        Group(
            R"("pool": "Pawn", "count": 2, "isGroup": true, "groupNum": 4, "rangeFromUser": 80, "spacing": 3, "interval": [0, 0])") +
        "," +
        Group(
            R"("pool": "Slug", "count": 2, "isGroup": true, "groupNum": 4, "rangeFromUser": 80, "spacing": 3, "interval": [0, 0])"));
    Frames(60 * 3);
    std::vector<glm::vec3> at;
    for (auto* p : Out<game::Pawn>())
        at.push_back(p->entity->t->Position());
    for (auto* s : Out<game::Slug>())
        at.push_back(s->entity->t->Position());
    ASSERT_EQ(at.size(), 4u);
    // Holes within 3 of one point, rims 2 from the holes.
    for (const glm::vec3& a : at)
        for (const glm::vec3& b : at)
            EXPECT_LE(glm::length(Flat(a - b)), 2.f * (3.f + 2.f) + 1e-3f);
}

TEST_F(BurrowerTest, MostCreaturesReuseARecentHoleAndHolesAreForgottenAfterTwentyFiveSeconds) {
    engine::Ref<Spawner> wave = BurrowWave(
        Group(R"("pool": "Queen", "count": 200, "rangeFromUser": 60, "spacing": 40, "interval": [0, 0])"));
    Frames(90);
    engine::Ref<Burrower> digger = wave->burrower;
    ASSERT_TRUE(digger);
    // One creature a frame: the last look before the wave goes sees every hole of its 200 creatures.
    size_t holes = 0;
    std::set<int> ids;
    // The digger goes with its wave and the Ref turns false, so the counts are copied before each
    // step and the last copy survives the loop.
    while (digger) {
        holes = digger->hole.size();
        ids.clear();
        for (const game::BurrowHole& h : digger->hole)
            ids.insert(h.id);
        Frames(1);
    }
    // One in five of the 199 that followed the first dug anew: about 38 holes.
    EXPECT_GE(holes, 22u);
    EXPECT_LE(holes, 56u);
    // The set drops repeats, so equal sizes mean that no two holes share an id.
    EXPECT_EQ(ids.size(), holes);

    // A fresh burrower: a hole is offered for reuse until it is 25 s old.
    engine::Object* o = Make("Digger", R"({"name": "Digger", "components": [{"type": "Burrower"}]})");
    Burrower* b = o->GetComponent<Burrower>();
    Frames(1);
    b->NewHole(1, glm::vec3(0.f, 0.f, 60.f), 5);
    // The lookup goes by the number given to NewHole: 1 finds the hole just dug, 2 finds nothing.
    EXPECT_TRUE(b->FindHole(1).has_value());
    EXPECT_FALSE(b->FindHole(2).has_value());
    // 1498 frames are about 24.97 s, just short of the limit. The two frames that follow bring the
    // age to 25 s, at which the hole is no longer offered.
    Frames(60 * 25 - 2);
    EXPECT_TRUE(b->FindHole(1).has_value());
    Frames(2);
    EXPECT_FALSE(b->FindHole(1).has_value());
}

// Both bounds are inclusive; a kind with a fixed depth has the same number in each.
struct DepthCase {
    const char* kind;
    int lowest;
    int highest;
};

class BurrowerDepthTest : public BurrowerTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(BurrowerDepthTest, TakesTheKindFromItsDepth) {
    const DepthCase& c = GetParam();
    // The wave is left unstarted with a count of 0, so that the burrower stays in place to be
    // questioned and no creature interferes.
    Spawner* s = BurrowWave(
        Group(std::string(R"("pool": ")") + c.kind + R"(", "count": 0, "interval": [0, 0])"), false);
    Burrower* b = s->burrower.Get();
    ASSERT_NE(b, nullptr);
    // Both start far outside the listed depths, so the first draw replaces them.
    int lowest = 1 << 30, highest = -(1 << 30);
    // The ends are compared for equality, so each must really be drawn. The range 50 to 149 has
    // 100 values, so 400 even draws give each about four chances.
    for (int i = 0; i < 400; ++i) {
        const int d = b->DeepHeight(0);
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(highest, c.highest);
}

INSTANTIATE_TEST_SUITE_P(Burrow, BurrowerDepthTest,
                         ::testing::Values(DepthCase{"Pawn", 50, 149}, DepthCase{"Soldier", 50, 149},
                                           DepthCase{"Scarab", 35, 59}, DepthCase{"Queen", 300, 300},
                                           DepthCase{"Titan", 240, 240}, DepthCase{"Karkinus", 200, 200},
                                           DepthCase{"Kraken", 200, 200},
                                           DepthCase{"Deinolithe", -1200, -1200}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             // The kind becomes the last part of the test's name. GoogleTest wants
                             // such names unique and free of spaces and punctuation, so a second
                             // row for the same kind would not be accepted.
                             return std::string(info.param.kind);
                         });

TEST_F(BurrowerTest, AFullRegistrySkipsTheCreatureButTheWaveStillEnds) {
    // One fewer than kEntitySlots is enough here to use up the registry, and the assertion after
    // the loop stops the test if that no longer holds. The fillers stand at x = 500, well away
    // from the digging at 60.
    for (int i = 0; i < Manager::kEntitySlots - 1; ++i)
        Spawn(Bug("Filler " + std::to_string(i), {500.f, 0.f, 0.f}));
    ASSERT_FALSE(manager->CanAddEntity());
    engine::Ref<Spawner> wave =
        BurrowWave(Group(R"("pool": "Pawn", "count": 2, "rangeFromUser": 60, "interval": [0.2, 0.2])"));
    Frames(60 * 3);
    EXPECT_TRUE(Out<game::Pawn>().empty());
    // A skipped creature still counts towards the group's progress; if the burrower waited for a
    // free slot instead, the wave would never finish.
    EXPECT_FALSE(wave);
}

TEST_F(BurrowerTest, AnEmptyLastGroupEndsTheWaveFromInsideItsStart) {
    // With no creature to wait for, the group is finished while it is still being started, so the
    // burrower has to cope with its wave ending within that same call.
    engine::Ref<Spawner> wave = BurrowWave(Group(R"("pool": "Queen", "count": 0, "interval": [0, 0])"));
    Frames(120);
    EXPECT_FALSE(wave);
    EXPECT_TRUE(manager->burrowerActive.empty());
}

TEST_F(BurrowerTest, AKindWithoutAClimbOutHookIsSkippedOverQuietly) {
    // Makes the pool hand out the plain test unit Test/A whenever a Pawn is asked for. It is
    // written before Restart so that the rebuilt world loads it.
    WriteTemplate("Pool", R"({"name": "Pool", "components": [{"type": "PoolManager", "poolObject": [
        {"pool": "Pawn", "dynamicObject": {"name": "Test/A"}}]}]})");
    Restart();
    WaveScene();
    engine::Ref<Spawner> wave =
        BurrowWave(Group(R"("pool": "Pawn", "count": 2, "rangeFromUser": 60, "interval": [0.1, 0.1])"));
    Frames(120);
    // Counted by the units' own notes, because these objects have no Pawn component for Out to
    // find. Both must appear: a missing hook does not cost the creature its place.
    EXPECT_EQ(SeenWith("A").size(), 2u);
    EXPECT_FALSE(wave);
}

TEST_F(BurrowerTest, ABurrowerOffTheOriginIsRefusedAndItsWaveDoesNotHoldTheLevel) {
    // The wave stands at x = 5. The burrower is refused, but the object and its Spawner are still
    // built, so the wave can be started and has to end without a digger.
    engine::Object* o = Make(
        "Misplaced", WaveJson(R"("delayWhenFinished": [1, 1])",
                              Group(R"("pool": "Pawn", "count": 2, "rangeFromUser": 60, "interval": [0, 0])"),
                              false, "[5, 0, 0]"));
    EXPECT_TRUE(Logged("must stand at x = z = 0"));
    engine::Ref<Spawner> wave(o->GetComponent<Spawner>());
    Frames(1);
    wave->Spawn();
    // 1.5 s covers the 1 s closing delay; nothing else is left to wait for.
    Frames(90);
    EXPECT_FALSE(wave);
    EXPECT_TRUE(Out<game::Pawn>().empty());
    manager->CheckEnemy();
    EXPECT_FALSE(manager->isEnemyPresents);
}

TEST_F(BurrowerTest, AReversedRangeInAWaveTemplateIsRefusedWhenItLoads) {
    struct Row {
        const char* name;
        std::string wave;
        const char* message;
    };
    // A reversed range makes Make refuse the whole template and return null, unlike a misplaced
    // burrower, whose wave object survives. The rows cover one range on a group and one on the
    // Spawner.
    const Row rows[] = {
        {"Reversed",
         WaveJson(R"("delayWhenFinished": [1, 1])",
                  Group(R"("pool": "Pawn", "count": 1, "interval": [2, 1])")),
         "(Burrowee): interval: the lower bound is above the upper one"},
        {"Pause",
         WaveJson(R"("delayWhenFinished": [4, 3])",
                  Group(R"("pool": "Pawn", "count": 1, "interval": [0, 0])")),
         "(Spawner): delayWhenFinished: the lower bound is above the upper one"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Make(row.name, row.wave), nullptr) << row.name;
        EXPECT_TRUE(Logged(row.message)) << row.name;
    }
}

TEST_F(BurrowerTest, ASpawnerOnTheWaveObjectItselfIsRefused) {
    engine::Object* o =
        Make("Flat", R"({"name": "Wave", "components": [{"type": "Spawner"}, {"type": "Burrower"}]})");
    EXPECT_TRUE(Logged("must sit on a child of the wave"));
    // The Spawner itself is kept, but never linked to the burrower beside it.
    EXPECT_FALSE(o->GetComponent<Spawner>()->burrower);
}

// ---- Waves: music, instant groups, breeding hosts ----

class WaveSpawnerTest : public test::WaveFixture {
protected:
    void SetUp() override {
        WaveFixture::SetUp();
        WaveScene();
    }
};

TEST_F(WaveSpawnerTest, AWaveDoneWithinTheSecondStillStartsItsMusic) {
    engine::Object* o = Make(
        "Short",
        WaveJson(R"("spawnType": "Instant", "musicClip": "Music/Battle 2", "delayWhenFinished": [0, 0])",
                 Group(R"("pool": "Asteroid", "count": 1, "rangeFromUser": 40, "interval": [0, 0])", true),
                 true));
    engine::Ref<Spawner> wave(o->GetComponent<Spawner>());
    Frames(1);
    wave->Spawn();
    Frames(2);
    // With no delays the wave is gone after two frames, before its music has started. The pending
    // start therefore cannot depend on the wave object staying alive.
    EXPECT_FALSE(wave);
    EXPECT_EQ(WaveTestProbe::Made(), 0);
    Frames(60);
    // The probe counts what is made for the music: none at first, exactly one about a second
    // later.
    EXPECT_EQ(WaveTestProbe::Made(), 1);
}

TEST_F(WaveSpawnerTest, InstantGroupsShareAPointOnlyWithTheirOwnNumberAndRange) {
    engine::Object* o = Make(
        "Groups",
        WaveJson(
            R"("spawnType": "Instant", "delayWhenFinished": [0, 0])",
            Group(
                R"("pool": "Asteroid", "count": 2, "isGroup": true, "groupNum": 2, "rangeFromUser": 100, "spacing": 2, "interval": [0.5, 0.5])",
                true) +
                "," +
                Group(
                    R"("pool": "UF_Walker21", "count": 2, "isGroup": true, "groupNum": 2, "rangeFromUser": 100, "spacing": 2, "interval": [0.5, 0.5])",
                    true) +
                "," +
                Group(
                    R"("pool": "UF_Vehicle4", "count": 2, "isGroup": true, "groupNum": 2, "rangeFromUser": 150, "spacing": 2, "interval": [0.5, 0.5])",
                    true),
            true));
    engine::Ref<Spawner> wave(o->GetComponent<Spawner>());
    Frames(1);
    wave->Spawn();
    Frames(60 * 3);
    // A, B and C are the units of the three groups in order. The first two match in number and
    // range; the third has the same number but range 150.
    const auto a = SeenWith("A"), b = SeenWith("B"), c = SeenWith("C");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    ASSERT_EQ(c.size(), 2u);
    // Spacing 2 applies per axis, so a unit lies at most 2 * sqrt(2), about 2.83, from the shared
    // point, and two units at most twice that, about 5.66, from each other.
    EXPECT_LE(glm::length(Flat(a[0].position - b[0].position)), 2.f * 2.f * std::sqrt(2.f) + 1e-3f);
    // The third group drew its own point 150 out; the tolerance of 3 covers the same 2.83 of
    // spread.
    EXPECT_NEAR(glm::length(Flat(c[0].position)), 150.f, 3.f);
    // After its last group's pause the wave removes itself and empties the shared points.
    EXPECT_FALSE(wave);
    EXPECT_TRUE(Manager::spawnPoint.empty());
}

class WaveHostTest : public WaveSpawnerTest {
protected:
    // A living host that breeds the waves of "Test Waves/Brood": instant waves of nothing, each noted
    // when it is made.
    Entity* Host(int lowest, int highestExcluded) {
        // Make stores the template under the path the breeder refers to below. Count 0 and zero
        // delays let each bred wave end without adding units to the field.
        Make("Brood", R"({"name": "Brood", "components": [{"type": "WaveTestProbe"},
            {"type": "Spawner", "spawnType": "Instant", "delayWhenFinished": [0, 0]}],
            "children": [{"name": "Instant Spawner", "components": [{"type": "InstantSpawner"}], "children": [
              {"name": "Group", "components": [{"type": "InstantSpawnee", "pool": "Asteroid", "count": 0,
                                                "rangeFromUser": 40, "interval": [0, 0]}]}]}]})");
        Entity* host = Spawn(Bug("Host", {0.f, 0.f, 50.f}));
        auto* breeder = host->GetObject().AddComponent<game::HostSpawn>();
        breeder->spawner = {engine::TemplateRef("Test Waves/Brood")};
        // Delays are whole seconds with the upper bound left out: {10, 15} draws 10 to 14, and {1,
        // 2} always gives 1.
        breeder->randomSpawnDelay = {lowest, highestExcluded};
        breeder->StartRoutine(breeder->Process(engine::Ref<Entity>(host)));
        // Making the template here counted once.
        WaveTestProbe::Made() = 0;
        return host;
    }
};

TEST_F(WaveHostTest, AHostBreedsEveryTenToFourteenSecondsWhileItLives) {
    Entity* host = Host(10, 15);
    std::vector<double> times;
    // At the longest gap of 14 s, five waves take the full 70 s of this run.
    for (int i = 0; i < 60 * 70; ++i) {
        const int before = WaveTestProbe::Made();
        Frames(1);
        if (WaveTestProbe::Made() > before) times.push_back(Clock::Time());
    }
    ASSERT_GE(times.size(), 5u);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 10.0 - 1e-6);
        // No frame of slack is needed here, since whole seconds fall on frame boundaries at 60
        // frames a second.
        EXPECT_LE(times[i] - times[i - 1], 14.0 + 1e-6);
    }
    host->isAlive = false;
    const int made = WaveTestProbe::Made();
    // 30 s is more than twice the longest wait, so a breeder that was still running would show
    // itself.
    Frames(60 * 30);
    EXPECT_EQ(WaveTestProbe::Made(), made);
}

TEST_F(WaveHostTest, ACrowdedFieldStopsTheBreeding) {
    // A fixed wait of 1 s gives the breeder about ten occasions in the 10 s below, so a count of
    // zero is down to the crowd.
    Host(1, 2);
    for (int i = 0; i < game::HostSpawn::kMaxAliveEnemies; ++i)
        Spawn(Bug("Crowd " + std::to_string(i), {300.f, 0.f, 0.f}));
    Frames(60 * 10);
    // Confirms that the crowd is really counted as alive; otherwise the zero below would prove
    // nothing.
    EXPECT_GE(manager->aliveEnemyCount, 30);
    EXPECT_EQ(WaveTestProbe::Made(), 0);
}

} // namespace

namespace {

// With the game's own tank and its camera.
class BurrowerShakeTest : public test::GameCoreFixture {};

TEST_F(BurrowerShakeTest, ANewHoleShakesTheCameraUnlessTheSceneHidesItsBurrows) {
    for (const bool isHidden : {false, true}) {
        if (isHidden) Restart();
        // The flag is set through the set-up hook as the manager is made, so the scene has it from
        // the start.
        Manager* manager = MakeManager(SceneType::Game, [isHidden](Manager& m) { m.hideBurrow = isHidden; });
        Frames(2);
        game::ThirdPersonCamera* camera = manager->thirdPersonCamera.Get();
        ASSERT_NE(camera, nullptr);
        // Cleared so that any strength read afterwards comes from the new hole.
        camera->shakePow = 0.f;
        // Left at the origin, where a burrower is required to stand; the hole's place is passed in
        // separately.
        engine::Object* o = World::CreateObject("Digger");
        Burrower* digger = o->AddComponent<Burrower>();
        Frames(1);
        // Close to the tank, so that distance cannot be the reason for a camera that stays still.
        const glm::vec3 near = manager->user->t->Position() + glm::vec3(10.f, 0.f, 0.f);
        digger->NewHole(1, near, 0);
        if (isHidden)
            EXPECT_EQ(camera->shakePow, 0.f);
        else
            EXPECT_GT(camera->shakePow, 0.f);
    }
}

} // namespace
