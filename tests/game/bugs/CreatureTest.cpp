/*
 * Checks what the creature kinds have in common: climbing out, biting, pace and clip speeds,
 * flinching, death and the way back to the pool. SetUp builds a scene for each test, which then
 * takes creatures from the pools and drives them by entering states directly or through their
 * Entity, with onCrawlEnter and Damaged. A kind's component holds the state and the Entity on the
 * same object holds health, speed and target, so a test often needs both. The suites with
 * parameters run one body over a table of kinds. Time moves on through Frames, 60 to the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/render/MeshRenderer.h"
#include "game/bugs/Bomber.h"
#include "game/bugs/Fly.h"
#include "game/bugs/Hauler.h"
#include "game/bugs/Pawn.h"
#include "game/bugs/Scout.h"
#include "game/bugs/Slug.h"
#include "game/bugs/Soldier.h"
#include "game/bugs/Tanker.h"
#include "tests/game/bugs/CreatureFixture.h"

using engine::Clock;
using game::Entity;
using game::Manager;
using game::Pool;

namespace {

// Base of the single tests and of the suites with parameters below, so that each case gets a scene
// of its own.
class CreatureTest : public test::CreatureFixture {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        // The returned tank can be dropped here, as the fixture keeps it in its tank member.
        Scene();
    }
};

// ---- Climbing out ----

TEST_F(CreatureTest, ClimbsOutOfItsHoleFacingAwayAndLandsOnTheRim) {
    const glm::vec3 center(20.f, 0.f, 0.f);
    const glm::vec3 rim(22.f, 0.f, 0.f);
    // Put under the middle of the hole at x 20; onCrawlEnter then has to move it under the rim at
    // x 22 and keep its depth of 80.
    game::Pawn* pawn = SpawnCreature<game::Pawn>(Pool::Pawn, center - glm::vec3(0.f, 80.f, 0.f));
    ASSERT_NE(pawn, nullptr);
    Entity* e = pawn->entity.Get();
    e->onCrawlEnter(center, Manager::RaycastGround(rim), rim);

    EXPECT_EQ(pawn->processBehavior, &game::Pawn::Crawl);
    EXPECT_FALSE(e->isGrounded);
    // Under the rim, as deep as it was put, nose straight up, its back to the hole.
    EXPECT_NEAR(e->t->Position().x, rim.x, 1e-4f);
    EXPECT_NEAR(e->t->Position().y, -80.f, 1e-4f);
    EXPECT_GT(e->t->Forward().y, 0.99f);
    // The hole lies on the -x side of the rim, 20 against 22, so an up axis along -x turns the
    // back to it.
    EXPECT_LT(e->t->Up().x, -0.99f);

    // A hit on the way up costs hit points but no flinch.
    const float hp = e->curHp;
    // Goes through the same Damaged call that makes a grounded creature flinch, so it is the climb
    // that holds the flinch back.
    e->Damaged(nullptr, 5.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_LT(e->curHp, hp);
    EXPECT_EQ(pawn->processBehavior, &game::Pawn::Crawl);

    ASSERT_GT(FramesUntil([&] { return e->isGrounded; }, 60 * 30), 0);
    EXPECT_NE(pawn->processBehavior, &game::Pawn::Crawl);
    EXPECT_NEAR(e->t->Position().y, 0.f, 1e-3f);
    // It pitched over the rim: its up axis is back near the ground's normal, its nose away from the hole.
    EXPECT_GT(e->t->Up().y, 0.8f);
    // Away from the hole is +x, the same side on which the rim lies.
    EXPECT_GT(e->t->Forward().x, 0.5f);
}

TEST_F(CreatureTest, OnHighGroundItStartsAsDeepBelowTheRimAsTheSpawnerPutIt) {
    // Adds a slab with its top at 10 over the flat ground at 0, so that the two heights can be
    // told apart.
    Ground(10.f, 50.f);
    const glm::vec3 rim(2.f, 10.f, 0.f);
    game::Pawn* pawn = SpawnCreature<game::Pawn>(Pool::Pawn, glm::vec3(0.f, 10.f - 60.f, 0.f));
    pawn->entity->onCrawlEnter(glm::vec3(0.f, 10.f, 0.f), Manager::RaycastGround(rim), rim);
    // 60 below the rim at 10 is -50. A depth taken from height 0 would give -60.
    EXPECT_NEAR(pawn->entity->t->Position().y, -50.f, 1e-4f);
}

TEST_F(CreatureTest, ItTargetsTheNearestEnemyAsItClimbsAndHasNoneWithoutOne) {
    // The tank is the only enemy in the scene, and it has to be dead before onCrawlEnter, where
    // the target is chosen.
    tank->isAlive = false;
    game::Slug* slug = SpawnCreature<game::Slug>(Pool::Slug, glm::vec3(0.f, -50.f, 30.f));
    const glm::vec3 rim(0.f, 0.f, 32.f);
    slug->entity->onCrawlEnter(glm::vec3(0.f, 0.f, 30.f), Manager::RaycastGround(rim), rim);
    EXPECT_FALSE(slug->entity->target);
    ASSERT_GT(FramesUntil([&] { return slug->entity->isGrounded; }, 60 * 60), 0);
    // With nobody to chase it idles, its idle clip starting over and over.
    Frames(600);
    EXPECT_EQ(slug->processBehavior, &game::Slug::Idle);
}

// ---- The bite ----

struct BiteCase {
    const char* name;
    // Puts the kind next to the tank, out of the ground, and starts its attack.
    std::function<Entity*(Entity* tank)> spawn;
    // Seconds from the start of the attack to the loss of hit points.
    float biteDelay;
    // Moves the tank off after the attack has begun but before the bite is due.
    bool doesTankLeave;
};

class CreatureBiteTest : public CreatureTest, public ::testing::WithParamInterface<BiteCase> {};

// Hides the kind's type behind a function returning its Entity, so that different kinds fit into
// one table. The table is built before any scene exists, so the pool is looked up only when the
// test calls the function. It takes the same steps as Grounded, which belongs to the fixture and
// cannot be reached from here.
template <class Kind> std::function<Entity*(Entity*)> Spawner(Pool pool) {
    return [pool](Entity* tank) -> Entity* {
        Kind* c = game::Manager::GetPool()
                      ->Get(pool)
                      .Spawn({0.f, 0.f, 3.f}, glm::quat(1.f, 0.f, 0.f, 0.f))
                      ->GetComponent<Kind>();
        c->entity->isGrounded = true;
        c->entity->SetTarget(tank);
        // The bite's delay counts from here.
        c->OnAttackEnter();
        return c->entity.Get();
    };
}

TEST_P(CreatureBiteTest, LandsExactlyOncePerAttackClipAtItsTime) {
    const BiteCase& c = GetParam();
    // Taken before the spawn, which starts the attack; no frame runs in between, so both happen at
    // the same clock time.
    const double start = Clock::Time();
    Entity* creature = c.spawn(tank);
    ASSERT_TRUE(creature->hasInitPool);
    if (c.doesTankLeave) tank->t->SetPosition({0.f, 0.f, -60.f});
    int bites = 0;
    double firstBite = -1.0;
    float hp = tank->curHp;
    // The attack clip lasts 1 s at its attack speed; the next one could not bite before 1.2 s.
    for (int i = 0; i < 66; ++i) {
        Frames(1);
        // Compares with the points left after the last bite, so each further loss counts as
        // another bite.
        if (tank->curHp < hp) {
            if (bites++ == 0) firstBite = Clock::Time() - start;
            hp = tank->curHp;
        }
    }
    // The 66 frames last 1.1 s: long enough to catch a second bite within the same clip, too short
    // for the earliest one of the next.
    EXPECT_EQ(bites, 1);
    EXPECT_GT(firstBite, c.biteDelay - 1e-4);
    // A bite can land only on a frame, so it may come up to one frame late: a delay of 0.2 s is
    // due at frame 12 and is still accepted at frame 13.
    EXPECT_LE(firstBite, c.biteDelay + 1.0 / 60.0 + 1e-4);
    // Ties the total loss to one blow of the creature's own damage, which the count of bites alone
    // does not show.
    EXPECT_NEAR(100.f - tank->curHp, creature->damage, 1e-4f);
}

// The last row is the pawn again with the tank moved 60 units away: once begun, the attack lands
// by its clip and not by distance.
INSTANTIATE_TEST_SUITE_P(
    Creature, CreatureBiteTest,
    ::testing::Values(BiteCase{"Pawn", Spawner<game::Pawn>(Pool::Pawn), 0.2f, false},
                      BiteCase{"Slug", Spawner<game::Slug>(Pool::Slug), 0.2f, false},
                      BiteCase{"Scout", Spawner<game::Scout>(Pool::Scout), 0.2f, false},
                      BiteCase{"Hauler", Spawner<game::Hauler>(Pool::Hauler), 0.2f, false},
                      BiteCase{"Soldier", Spawner<game::Soldier>(Pool::Soldier), 0.4f, false},
                      BiteCase{"Fly", Spawner<game::Fly>(Pool::Fly), 0.2f, false},
                      BiteCase{"Tanker", Spawner<game::Tanker>(Pool::Tanker), 0.4f, false},
                      BiteCase{"EvenWhenTheTankHasDrivenAway", Spawner<game::Pawn>(Pool::Pawn), 0.2f, true}),
    [](const ::testing::TestParamInfo<BiteCase>& info) { return std::string(info.param.name); });

TEST_F(CreatureTest, ABiteSparesAFriend) {
    game::Pawn* biter = Grounded<game::Pawn>(Pool::Pawn, {0.f, 0.f, 3.f});
    UnitRecipe recipe = Bug("Friend", {0.f, 0.f, 4.f});
    Entity* friendly = Spawn(recipe);
    biter->entity->SetTarget(friendly);
    // Cleared by hand, so that what stops the blow is the target being a friend and not a bite
    // already marked as done.
    biter->entity->hasAttacked = false;
    biter->DamageTarget();
    EXPECT_EQ(friendly->curHp, 100.f);
}

// ---- Paces and clip speeds ----

// Each kind's walk clip, its base speed and the re-pacing's upper end.
struct PaceCase {
    const char* name;
    Pool pool;
    const char* walkClip;
    // The walk clip's speed at a pace of 100 percent.
    float initialWalkSpeed;
    // Not itself drawn: with 280 the highest pace is 279.
    int paceMax;
};

class CreaturePaceTest : public CreatureTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(CreaturePaceTest, DrawsWholePacesAndTheWalkClipFollows) {
    const PaceCase& c = GetParam();
    engine::Object* o =
        Manager::GetPool()->Get(c.pool).Spawn({0.f, -1e6f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    // The row knows the kind only as a pool value, so the test works through the components that
    // each kind has.
    Entity* e = o->GetComponent<Entity>();
    auto* player = o->GetComponent<engine::ClipPlayer>();
    // Deep under the ground the climb never ends, and nothing but the re-pacing sets the pace.
    const glm::vec3 rim(0.f, 0.f, 2.f);
    // The climb starts the re-pacing that is measured here. The creature sits a million units
    // down, so it cannot reach the rim during the four minutes of the test.
    e->onCrawlEnter(glm::vec3(0.f), Manager::RaycastGround(rim), rim);
    int highest = 0;
    int lowest = 1000;
    for (int pass = 0; pass < 60; ++pass) {
        Frames(60 * 4);
        // The clip speed and the unit's speed come from the same draw.
        const float pace = player->Speed(c.walkClip) / c.initialWalkSpeed * 100.f;
        // Turns the clip speed back into the drawn percentage: 3.7 over a base of 2 is 185. Paces
        // are drawn as whole numbers, so the value may differ from the rounded one only by float
        // error.
        const int whole = static_cast<int>(std::lround(pace));
        EXPECT_NEAR(pace, static_cast<float>(whole), 1e-3f);
        highest = std::max(highest, whole);
        lowest = std::min(lowest, whole);
    }
    EXPECT_GE(lowest, 100);
    // An equality of two conditions, so it works both ways: the Soldier must reach 280 at least
    // once in its 60 samples, and a kind with an upper end of 280 must not.
    EXPECT_LE(highest, c.paceMax - 1);
    // The Soldier's re-pacing outruns every other kind's.
    EXPECT_EQ(highest >= 280, c.paceMax > 280);
}

INSTANTIATE_TEST_SUITE_P(Creature, CreaturePaceTest,
                         ::testing::Values(PaceCase{"Pawn", Pool::Pawn, "Run", 2.f, 280},
                                           PaceCase{"Slug", Pool::Slug, "crawlForward", 1.f, 280},
                                           PaceCase{"Scout", Pool::Scout, "walking", 2.f, 280},
                                           PaceCase{"Hauler", Pool::Hauler, "walking 2", 2.f, 280},
                                           PaceCase{"Soldier", Pool::Soldier, "Walk", 2.f, 380},
                                           PaceCase{"Bomber", Pool::Bomber, "Walk", 2.f, 280},
                                           PaceCase{"Fly", Pool::Fly, "flying", 2.f, 280},
                                           PaceCase{"Tanker", Pool::Tanker, "walk2", 2.f, 280}),
                         [](const ::testing::TestParamInfo<PaceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CreatureTest, APaceOfAHundredPercentRunsTheWalkClipAtTheKindsBaseSpeed) {
    game::Slug* slug = Grounded<game::Slug>(Pool::Slug, {10.f, 0.f, 10.f});
    game::Pawn* pawn = Grounded<game::Pawn>(Pool::Pawn, {-10.f, 0.f, 10.f});
    // The upper end is left out of the draw, so 100 to 101 can only give 100 and the result is
    // fixed.
    slug->SetMoveSpeed(100, 101);
    pawn->SetMoveSpeed(100, 101);
    EXPECT_EQ(slug->ani->Speed("crawlForward"), 1.f);
    EXPECT_EQ(pawn->ani->Speed("Run"), 2.f);
    EXPECT_NEAR(slug->entity->speed, slug->originalSpeed, 1e-5f);
    // 150 % of a base speed of 2.
    pawn->SetMoveSpeed(150, 151);
    // 1.5 times 2 gives exactly 3 in floating point, so no tolerance is needed.
    EXPECT_EQ(pawn->ani->Speed("Run"), 3.f);
}

// The idle clip's speed: with the normal speeds, after a flinch, and once the next attack begins.
struct IdleCase {
    const char* name;
    Pool pool;
    const char* idleClip;
    // With the normal speeds; the Soldier leaves its idle clip alone.
    float normal;
    // Whether the flinch plays the idle clip, and so speeds it up until the next attack.
    bool isFlinchOnIdle;
};

class CreatureIdleClipTest : public CreatureTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(CreatureIdleClipTest, RunsAtItsKindsSpeedUntilAFlinchSpeedsItUp) {
    const IdleCase& c = GetParam();
    engine::Object* o = Manager::GetPool()->Get(c.pool).Spawn({0.f, 0.f, 3.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    Entity* e = o->GetComponent<Entity>();
    auto* player = o->GetComponent<engine::ClipPlayer>();
    // Does by hand what Grounded does, since that needs the kind's type and the row has only its
    // pool.
    e->isGrounded = true;
    e->SetTarget(tank);
    EXPECT_EQ(player->Speed(c.idleClip), c.normal);
    e->Damaged(nullptr, 1.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    // The speed is drawn at random, so it is kept here for the comparison after the frames below.
    const float flinched = player->Speed(c.idleClip);
    if (c.isFlinchOnIdle) {
        // Well above the normal speeds of 1 and 2 in the table, so a flinch that left the clip
        // alone cannot pass.
        EXPECT_GE(flinched, 3.5f);
        EXPECT_LE(flinched, 3.99f + 1e-5f);
    } else {
        EXPECT_EQ(flinched, c.normal);
    }
    // It lasts until the next attack sets the normal speeds again.
    Frames(5);
    // Compared exactly, so that both a reset to the normal speed and a second draw would show.
    EXPECT_EQ(player->Speed(c.idleClip), flinched);
}

// The Soldier flinches with HitFront and the Tanker with one of hit1 to hit4, so their idle clips
// keep their speed.
INSTANTIATE_TEST_SUITE_P(Creature, CreatureIdleClipTest,
                         ::testing::Values(IdleCase{"Pawn", Pool::Pawn, "Idle", 2.f, true},
                                           IdleCase{"Slug", Pool::Slug, "idleLookAround", 1.f, true},
                                           IdleCase{"Scout", Pool::Scout, "idle", 1.f, true},
                                           IdleCase{"Hauler", Pool::Hauler, "idle 1", 1.f, true},
                                           IdleCase{"Soldier", Pool::Soldier, "Idle", 1.f, false},
                                           IdleCase{"Bomber", Pool::Bomber, "Idle", 1.f, false},
                                           IdleCase{"Fly", Pool::Fly, "idle1", 2.f, true},
                                           IdleCase{"Tanker", Pool::Tanker, "idle1", 1.f, false}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CreatureTest, TheNextAttackPutsAFlinchedIdleClipBackToItsSpeed) {
    game::Scout* scout = Grounded<game::Scout>(Pool::Scout, {0.f, 0.f, 3.f});
    scout->OnDamagedEnter();
    EXPECT_GE(scout->ani->Speed("idle"), 3.5f);
    // Sets the speeds of the idle, walk and attack clips together, not only that of the clip it is
    // about to play.
    scout->OnAttackEnter();
    EXPECT_EQ(scout->ani->Speed("idle"), 1.f);
    EXPECT_EQ(scout->ani->Speed("walking"), 2.f);
    EXPECT_EQ(scout->ani->Speed("attack1"), 2.5f);
}

// ---- Hits and death ----

TEST_F(CreatureTest, AHitMakesItFlinchAndThenWanderAgain) {
    game::Soldier* soldier = Grounded<game::Soldier>(Pool::Soldier, {0.f, 0.f, 30.f});
    // Starts from a known state, so the change to Damaged can only come from the hit.
    soldier->OnIdleEnter();
    soldier->entity->Damaged(nullptr, 1.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_EQ(soldier->processBehavior, &game::Soldier::Damaged);
    EXPECT_TRUE(soldier->ani->IsPlaying("HitFront"));
    EXPECT_GT(FramesUntil([&] { return soldier->processBehavior != &game::Soldier::Damaged; }, 120), 0);
    // Read on the first frame after the flinch, before Hesitate can lead on to another state.
    EXPECT_EQ(soldier->processBehavior, &game::Soldier::Hesitate);
}

TEST_F(CreatureTest, ALethalHitBurstsItAndItGoesBackToItsPoolTenSecondsLater) {
    game::Hauler* hauler = Grounded<game::Hauler>(Pool::Hauler, {0.f, 0.f, 30.f});
    Entity* e = hauler->entity.Get();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(e->renderExp.empty());
    e->Damaged(nullptr, 1000.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_EQ(hauler->processBehavior, &game::Hauler::Die);
    EXPECT_FALSE(e->isAlive);
    // Both flags drop within the hit itself, long before the body goes back to the pool.
    EXPECT_FALSE(e->hasInitPool);
    for (const auto& r : e->renderExp)
        EXPECT_TRUE(r->Enabled());
    // Taken before any frame has run, so that half a second later the part must have moved if the
    // body really burst.
    const glm::vec3 part = e->parts.front()->Position();
    Frames(30);
    EXPECT_NE(e->parts.front()->Position(), part);

    engine::Object& body = hauler->GetObject();
    // Together with the 30 frames above this makes 598, two short of the 10 s; the next four pass
    // the end at 602.
    Frames(60 * 10 - 30 - 2);
    EXPECT_TRUE(body.ActiveInHierarchy());
    Frames(4);
    EXPECT_FALSE(body.ActiveInHierarchy());
    // Only one Hauler was ever spawned here, so the one spare in its pool is this body.
    EXPECT_EQ(Manager::GetPool()->Get(Pool::Hauler).available.size(), 1u);
}

TEST_F(CreatureTest, AReusedCreatureStartsAfreshAtItsBaseSize) {
    game::Pawn* pawn = SpawnCreature<game::Pawn>(Pool::Pawn, {0.f, 0.f, 40.f});
    // Each life must scale from this base and not from the size of the last life. Otherwise two
    // draws of 0.8 would already give 0.64, below the lower bound of 0.65, and the creature would
    // shrink from life to life.
    const glm::vec3 base = pawn->originalScale;
    // A leftover from an earlier life, which the next spawn has to clear.
    pawn->lastCrawlAngle = 12.f;
    for (int life = 0; life < 6; ++life) {
        pawn->entity->Damaged(nullptr, 1000.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
        // Skips the ten seconds of lying dead, so that a single frame brings the body back to the
        // pool.
        pawn->OnDisappearEnter();
        Frames(1);
        ASSERT_FALSE(pawn->GetObject().ActiveInHierarchy());
        game::Pawn* again = SpawnCreature<game::Pawn>(Pool::Pawn, {0.f, 0.f, 40.f});
        // The pool has to hand out the same body again; with a new one the checks below would say
        // nothing about reuse.
        ASSERT_EQ(again, pawn);
        const float f = pawn->t->LocalScale().x / base.x;
        EXPECT_GE(f, 0.65f - 1e-5f);
        EXPECT_LE(f, 1.f + 1e-5f);
        EXPECT_EQ(pawn->lastCrawlAngle, 0.f);
        EXPECT_TRUE(pawn->entity->isAlive);
        EXPECT_EQ(pawn->entity->curHp, 30.f);
    }
}

TEST_F(CreatureTest, ACreatureTheFullRegistryRefusesIsGoneAndStartsNothing) {
    // The tank already holds one slot, so one filler fewer than the number of slots fills the
    // registry.
    for (int i = 0; i < Manager::kEntitySlots - 1; ++i)
        Spawn(Bug("Filler " + std::to_string(i), {500.f, 0.f, 0.f}));
    // Counted after the fillers, so a difference later can only come from the refused creature.
    const size_t routines = engine::World::LiveRoutineCount();
    EXPECT_EQ(SpawnCreature<game::Soldier>(Pool::Soldier, {0.f, 0.f, 20.f}), nullptr);
    EXPECT_TRUE(Logged("Failed to add new entity"));
    // Its ambient and re-pacing routines were never started, and nothing of it runs on.
    EXPECT_EQ(engine::World::LiveRoutineCount(), routines);
    Frames(10);
}

TEST_F(CreatureTest, WithTheTankDestroyedItTurnsAwayInsteadOfAttacking) {
    game::Pawn* pawn = Grounded<game::Pawn>(Pool::Pawn, {0.f, 0.f, 3.f});
    // Only the flag is cleared and the hit points stay at 100, so a bite at the wreck would still
    // show in the last check.
    tank->isAlive = false;
    pawn->OnIdleEnter();
    Frames(1);
    EXPECT_EQ(pawn->processBehavior, &game::Pawn::Hesitate);
    EXPECT_GE(pawn->hesitateAngle, 95);
    EXPECT_LE(pawn->hesitateAngle, 164);
    // In range of the wreck it never bites.
    Frames(120);
    EXPECT_EQ(tank->curHp, 100.f);
}

TEST_F(CreatureTest, TheFirstThreatWaitsAtLeastItsDelayFromTheClimbOut) {
    game::Scout* scout = SpawnCreature<game::Scout>(Pool::Scout, {0.f, -60.f, 80.f});
    const glm::vec3 rim(0.f, 0.f, 82.f);
    scout->entity->onCrawlEnter(glm::vec3(0.f, 0.f, 80.f), Manager::RaycastGround(rim), rim);
    // The delay counts from the start of the climb, not from the moment the scout is out, so the
    // clock is read here.
    const double climbed = Clock::Time();
    // Once it is out, the wreck of the tank gives it nothing to bite: it wanders, and threatens.
    ASSERT_GT(FramesUntil([&] { return scout->entity->isGrounded; }, 60 * 20), 0);
    // Done only after the climb, so that the scout still found a target when it started.
    tank->isAlive = false;
    const int frames = FramesUntil([&] { return scout->processBehavior == &game::Scout::Threaten; }, 60 * 40);
    ASSERT_GT(frames, 0);
    // Only the lower limit is fixed. The threat may come later, up to the 40 s that the search
    // above allows once it is out.
    EXPECT_GE(Clock::Time() - climbed, 6.5);
}

} // namespace
