/*
 * Drives the breeding hosts and giants through rise, fight and death, then checks seven kinds for
 * what happens when the registry is full and five for how they start on high ground.
 * CreatureFixture spawns a creature either grounded or climbing; where the first moments matter, a
 * test spawns it plainly and calls onCrawlEnter itself. States are compared by their
 * processBehavior pointer after stepping frames, 60 to a second. A weak spot is killed directly
 * and reports to its entity through a callback, and the creature reacts in a following frame. The
 * tank's hp, 100 at the start, serves as the gauge for bites and blows.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "game/bugs/Queen.h"
#include "game/bugs/Titan.h"
#include "game/bugs/Ungoliant.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Weakspot.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/game/bugs/CreatureFixture.h"

using engine::Clock;
using game::Entity;
using game::Manager;
using game::Pool;

// The breeding hosts and the giants: the Queen, the Titan and the Ungoliant.
namespace {

class HostAndGiantTest : public test::CreatureFixture {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        Scene();
    }
    // Matches the whole name, so spawned copies have to be asked for with their "(Clone)" ending.
    static int CountObjectsNamed(const std::string& name) {
        int n = 0;
        for (const engine::Object* o : engine::World::AllObjects())
            if (o->Name() == name) ++n;
        return n;
    }
    // Empty references are skipped. The callback is what tells the entity that a spot is gone;
    // without it the spot would lose its hp and the entity would not hear of it from here.
    static void KillWeakSpots(Entity* e) {
        for (const auto& ws : e->weakSpot)
            if (ws) ws->Damage([e](game::Weakspot* dead) { e->OnWeakspotDamagedEnter(dead); }, 1e6f);
    }
};

// ---- Queen ----

TEST_F(HostAndGiantTest, AQueenClimbsOutAndWandersInSidestepsWithoutEverBiting) {
    game::Queen* queen = ClimbingOut<game::Queen>(Pool::Queen, {0.f, 0.f, 12.f}, 10.f);
    EXPECT_EQ(queen->processBehavior, &game::Queen::Crawl);
    // A hit on the way up never sets her walking.
    Hit(queen->entity.Get(), 1.f);
    // The state is read again right after the hit, because a hit on a grounded queen can start a
    // sidestep on the spot.
    EXPECT_EQ(queen->processBehavior, &game::Queen::Crawl);
    ASSERT_GT(FramesUntil([&] { return queen->entity->isGrounded; }, 60 * 30), 0);
    ASSERT_GT(FramesUntil([&] { return queen->processBehavior == &game::Queen::Hesitate; }, 60 * 5), 0);
    // She stays beside the tank, never biting it.
    Frames(60 * 20);
    // The full 100 after twenty seconds next to her shows that no bite landed.
    EXPECT_EQ(tank->curHp, 100.f);
    EXPECT_TRUE(queen->processBehavior == &game::Queen::Hesitate || queen->processBehavior == &game::Queen::Idle);
}

TEST_F(HostAndGiantTest, AboutAThirdOfTheHitsOnAGroundedQueenSendHerOnANewSidestep) {
    game::Queen* queen = Grounded<game::Queen>(Pool::Queen, {0.f, 0.f, 40.f});
    int restarts = 0;
    const int hits = 400;
    for (int i = 0; i < hits; ++i) {
        // A mark that a running sidestep would not hold: after the hit, a value of zero or more
        // can only mean that a new sidestep has reset the timer.
        queen->hesitateTime = -100.f;
        // No damage, so that 400 hits do not kill her halfway through the count.
        Hit(queen->entity.Get(), 0.f);
        if (queen->hesitateTime >= 0.f) ++restarts;
    }
    // A third of 400 is about 133. The limits are 100 and 172, wide enough for chance but not for
    // a rate of a half.
    EXPECT_GT(restarts, hits * 25 / 100);
    EXPECT_LT(restarts, hits * 43 / 100);
}

TEST_F(HostAndGiantTest, ALivingQueenBreedsWavesAndADeadOneLiesWhereSheFell) {
    game::Queen* queen = Grounded<game::Queen>(Pool::Queen, {0.f, 0.f, 40.f});
    const auto waves = [] { return CountObjectsNamed("Brood(Clone)") + CountObjectsNamed("Brood Guard(Clone)"); };
    // Her spawner tries every 9 to 14 s.
    ASSERT_GT(FramesUntil([&] { return waves() > 0; }, 60 * 16), 0);
    Hit(queen->entity.Get(), 1e6f);
    EXPECT_EQ(queen->processBehavior, &game::Queen::Die);
    EXPECT_TRUE(queen->ani->IsPlaying("DieLeft") || queen->ani->IsPlaying("DieRight"));
    // Counted after the death, so the check below is about new broods; fewer is accepted, since
    // broods may go in the meantime.
    const int bred = waves();
    // Forty seconds cover at least two of her longest gaps of 14 s, so a spawner still running
    // would have had its turn.
    Frames(60 * 40);
    EXPECT_LE(waves(), bred);
    EXPECT_TRUE(queen->GetObject().ActiveInHierarchy());
    // The body is not handed back to the pool, where another spawn could take it off the field.
    EXPECT_EQ(Manager::GetPool()->Get(Pool::Queen).available.size(), 0u);
}

// ---- Titan ----

TEST_F(HostAndGiantTest, ATitanIsSixTimesItsTemplateAndRisesNoHigherThanTenBelowTheGround) {
    // Spawned at -5, above the -10 where its climb ends, to see whether it is brought down to the
    // limit.
    game::Titan* titan = SpawnCreature<game::Titan>(Pool::Titan, {0.f, -5.f, 60.f});
    EXPECT_NEAR(titan->t->LocalScale().x, titan->originalScale.x * 6.f, 1e-4f);
    EXPECT_NEAR(titan->entity->range, titan->originalRange * 6.f, 1e-4f);
    titan->entity->onCrawlEnter(glm::vec3(0.f, 0.f, 60.f), Manager::RaycastGround({0.f, 0.f, 60.f}),
                                glm::vec3(0.f, 0.f, 60.f));
    // Placed above its crawl point, it snaps down to it in its first frame.
    Frames(1);
    // An exact comparison works because the height is set to the limit and not reached by steps.
    EXPECT_EQ(titan->t->Position().y, -10.f);
    // Its far voice is a sound effect like the others.
    bool isInGroup = false;
    for (const auto& aud : game::Option::audSF)
        if (aud == titan->audFar) isInGroup = true;
    EXPECT_TRUE(isInGroup);
}

TEST_F(HostAndGiantTest, ATitanRisesAtItsPaceAndCrawlsFasterWithEveryPass) {
    game::Titan* titan = SpawnCreature<game::Titan>(Pool::Titan, {0.f, -100.f, 60.f});
    titan->entity->onCrawlEnter(glm::vec3(0.f, 0.f, 60.f), Manager::RaycastGround({0.f, 0.f, 60.f}),
                                glm::vec3(0.f, 0.f, 60.f));
    Frames(60);
    // One second of climbing at 5.85 a second leads from -100 to about -94.15.
    EXPECT_NEAR(titan->t->Position().y, -100.f + 5.85f, 0.2f);
    // 10 % of its base speed at first, then 2 % more on every pass of its pace routine.
    int last = 0;
    for (int pass = 0; pass < 5; ++pass) {
        // The speed as a whole percentage of the base speed; rounding removes float noise, so 0.12
        // of the base reads as 12.
        const int pace = static_cast<int>(std::lround(titan->entity->speed / titan->originalSpeed * 100.f));
        if (last) {
            // The samples are four seconds apart and not tied to the pace routine, so a sample may
            // see the same pace twice, or 2 more, such as 10 and then 12. A larger jump would mean
            // two passes in between.
            EXPECT_TRUE(pace == last || pace == last + 2) << pace << " after " << last;
        }
        last = pace;
        Frames(60 * 4);
    }
    // Five equal samples would pass the loop, so this makes sure that the pace did rise.
    EXPECT_GT(last, 10);
}

TEST_F(HostAndGiantTest, ATitanDiesOnlyThroughItsWeakSpots) {
    game::Titan* titan = Grounded<game::Titan>(Pool::Titan, {0.f, -10.f, 80.f});
    ASSERT_GE(titan->entity->weakSpot.size(), 1u);
    // The same damage that kills a queen outright leaves the Titan alive, since its life hangs on
    // its weak spots.
    Hit(titan->entity.Get(), 1e6f);
    Frames(1);
    EXPECT_TRUE(titan->entity->isAlive);
    KillWeakSpots(titan->entity.Get());
    Frames(1);
    EXPECT_EQ(titan->processBehavior, &game::Titan::Die);
    EXPECT_FALSE(titan->entity->isAlive);
    // Twenty seconds on, the body is still active in the scene.
    Frames(60 * 20);
    EXPECT_TRUE(titan->GetObject().ActiveInHierarchy());
}

TEST_F(HostAndGiantTest, ATitanSlamsTwoPointTwoSecondsIntoItsAttackEvenIfTheTankDroveOff) {
    game::Titan* titan = Grounded<game::Titan>(Pool::Titan, {0.f, -10.f, 8.f});
    titan->OnAttackEnter();
    ASSERT_EQ(titan->processBehavior, &game::Titan::Attack);
    // The tank leaves after the attack has begun, so the blow shows that reach is not tested again
    // when it lands.
    tank->t->SetPosition({0.f, 0.f, -300.f});
    const double start = Clock::Time();
    ASSERT_GT(FramesUntil([&] { return tank->curHp < 100.f; }, 60 * 3), 0);
    // Two frames of tolerance, as the blow can fall only on a frame and the loss is seen after it.
    EXPECT_NEAR(Clock::Time() - start, 2.2, 2.0 / 60.0);
    EXPECT_NEAR(100.f - tank->curHp, titan->entity->damage, 1e-4f);
    EXPECT_EQ(titan->processBehavior, &game::Titan::Idle);
    // A target that died meanwhile takes no blow.
    tank->curHp = 100.f;
    tank->t->SetPosition({0.f, 0.f, 0.f});
    titan->OnAttackEnter();
    // Here the tank is in reach but dead. Three seconds run past the 2.2 at which the blow would
    // fall.
    tank->isAlive = false;
    Frames(60 * 3);
    EXPECT_EQ(tank->curHp, 100.f);
}

TEST_F(HostAndGiantTest, WhileATitanLivesTheCameraRumblesAndTenSecondsAfterItsDeathComesAThud) {
    // The camera is made by hand and given to the manager, and its shakePow is then read as the
    // measure of the rumble and the thud.
    engine::Object* rig = engine::World::CreateObject("Camera");
    game::ThirdPersonCamera* camera = rig->AddComponent<game::ThirdPersonCamera>();
    manager->thirdPersonCamera = camera;
    game::Titan* titan = Grounded<game::Titan>(Pool::Titan, {0.f, -10.f, 80.f});
    Frames(2);
    // At the player's own position: 100 / 600, renewed every frame.
    EXPECT_NEAR(camera->shakePow, 100.f / 600.f, 0.01f);
    KillWeakSpots(titan->entity.Get());
    Frames(60 * 9);
    // With the Titan dead nothing renews the shake, so it has to have faded from about 0.167 to
    // below 0.117.
    EXPECT_LT(camera->shakePow, 100.f / 600.f - 0.05f);
    // Together with the nine seconds above this is 10 s and 5 frames, just after the thud. Its
    // strength of 100 / 60 is ten times the rumble, so the two cannot be confused.
    Frames(60 * 1 + 5);
    EXPECT_NEAR(camera->shakePow, 100.f / 60.f, 0.05f);
}

// ---- Ungoliant ----

TEST_F(HostAndGiantTest, AnUngoliantRisesTunnelsToAPointNearTheTankAndBitesOncePerClip) {
    game::Ungoliant* spider = SpawnCreature<game::Ungoliant>(Pool::Ungoliant, {0.f, -30.f, 200.f});
    spider->entity->onCrawlEnter(glm::vec3(0.f), engine::RayHit{}, glm::vec3(0.f));
    // It was spawned at -30 and stands at height 0 as soon as the crawl begins: its body is not
    // carried upwards over time as the Titan's is.
    EXPECT_EQ(spider->t->Position().y, 0.f);
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Crawl);
    ASSERT_GT(FramesUntil([&] { return spider->processBehavior == &game::Ungoliant::Chase; }, 60 * 20), 0);
    EXPECT_FALSE(spider->isAboveGround);
    // The offset from the tank is drawn once and kept, at least 75 and less than 150 long.
    const float offset = glm::length(spider->randomTargetPointVector);
    EXPECT_GE(offset, 75.f);
    EXPECT_LT(offset, 150.f);
    // The goal follows the tank.
    tank->t->SetPosition({10.f, 0.f, 0.f});
    Frames(1);
    // After the tank has moved by 10 the goal is the new position plus the same offset, so the
    // tunnel follows the tank without a new draw.
    EXPECT_NEAR(glm::distance(spider->randomTargetPoint, glm::vec3(10.f, 0.f, 0.f) + spider->randomTargetPointVector),
                0.f, 1e-3f);
    ASSERT_GT(FramesUntil([&] { return spider->processBehavior == &game::Ungoliant::Attack; }, 60 * 60), 0);
    int bites = 0;
    float hp = tank->curHp;
    while (spider->processBehavior == &game::Ungoliant::Attack) {
        Frames(1);
        // A bite is a frame in which the hp fell, so two bites within one attack would be counted
        // apart even if their sum looked like one.
        if (tank->curHp < hp) ++bites;
        hp = tank->curHp;
    }
    EXPECT_EQ(bites, 1);
}

TEST_F(HostAndGiantTest, EverySecondThreatOfAnUngoliantBecomesAHide) {
    game::Ungoliant* spider = Grounded<game::Ungoliant>(Pool::Ungoliant, {0.f, 0.f, 100.f});
    spider->isAboveGround = true;
    spider->OnThreatenEnter();
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Threaten);
    EXPECT_EQ(spider->threatCount, 1);
    // The second call is turned into a hide and sets the count back to 0, which is why the third
    // call below threatens again.
    spider->OnThreatenEnter();
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Hide);
    EXPECT_EQ(spider->threatCount, 0);
    // The clip's name ends in the current rise type, so it goes down the way it came up.
    EXPECT_TRUE(spider->ani->IsPlaying("disappear" + spider->riseType));
    spider->OnThreatenEnter();
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Threaten);
}

TEST_F(HostAndGiantTest, WithItsWeakSpotsGoneAnUngoliantRisesHighOnceMoreAndDies) {
    game::Ungoliant* spider = Grounded<game::Ungoliant>(Pool::Ungoliant, {0.f, 0.f, 100.f});
    // Underground when its weak spots go, so it has to surface before it can die in view.
    spider->isAboveGround = false;
    spider->OnIdleEnter();
    KillWeakSpots(spider->entity.Get());
    Frames(1);
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Crawl);
    // The last rise is a high one whatever the earlier rise type was.
    EXPECT_EQ(spider->riseType, "High");
    ASSERT_GT(FramesUntil([&] { return spider->processBehavior == &game::Ungoliant::Die; }, 60 * 10), 0);
    EXPECT_FALSE(spider->entity->isAlive);
}

TEST_F(HostAndGiantTest, AnUngoliantWhoseTargetDiedTurnsOnTheTankWhileTheTankLives) {
    game::Ungoliant* spider = Grounded<game::Ungoliant>(Pool::Ungoliant, {0.f, 0.f, 100.f});
    UnitRecipe recipe = Bug("Pirate", {50.f, 0.f, 50.f});
    recipe.faction = game::Faction::Pirate;
    Entity* pirate = Spawn(recipe);
    spider->entity->SetTarget(pirate);
    // Only the flag changes: the pirate still exists, so the spider has to look at isAlive and not
    // just at whether the target is there.
    pirate->isAlive = false;
    spider->isAboveGround = false;
    spider->OnIdleEnter();
    Frames(1);
    EXPECT_EQ(spider->entity->target.Get(), tank);
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Chase);
    // With the tank dead too, it stays where it is.
    tank->isAlive = false;
    spider->OnIdleEnter();
    Frames(60);
    EXPECT_EQ(spider->processBehavior, &game::Ungoliant::Idle);
}

} // namespace

namespace {

// ---- Every kind of this family under a full registry, and on high ground ----

struct KindCase {
    const char* name;
    Pool pool;
};

// The name becomes part of the test's name through KindName, so each has to be unique and made of
// letters and digits.
const auto kKinds = ::testing::Values(KindCase{"Bomber", Pool::Bomber}, KindCase{"Fly", Pool::Fly},
                                      KindCase{"Tanker", Pool::Tanker}, KindCase{"Queen", Pool::Queen},
                                      KindCase{"Scarab", Pool::Scarab}, KindCase{"Titan", Pool::Titan},
                                      KindCase{"Ungoliant", Pool::Ungoliant});

std::string KindName(const ::testing::TestParamInfo<KindCase>& info) {
    return info.param.name;
}

class CreatureKindTest : public test::CreatureFixture, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        Scene();
    }
};

TEST_P(CreatureKindTest, RefusedByAFullRegistryItIsGoneAndStartsNothing) {
    // One filler fewer than the registry's slots is enough to bring it to its limit, so the next
    // creature is refused.
    for (int i = 0; i < Manager::kEntitySlots - 1; ++i)
        Spawn(Bug("Filler " + std::to_string(i), {500.f, 0.f, 0.f}));
    // Taken after the fillers, so that routines of their own belong to the starting count and a
    // difference comes from the refused creature.
    const size_t routines = engine::World::LiveRoutineCount();
    engine::Object* o = Manager::GetPool()->Get(GetParam().pool).Spawn({0.f, -20.f, 60.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    // Either answer is accepted: no object at all, or one that is already marked as destroyed.
    EXPECT_TRUE(!o || o->IsDestroyed());
    EXPECT_TRUE(Logged("Failed to add new entity"));
    // No ambient, pace, breeding or firing routine was started for it, and nothing of it runs on.
    EXPECT_EQ(engine::World::LiveRoutineCount(), routines);
    // A few frames more, so that anything left behind by the refused creature would be stepped and
    // show itself.
    Frames(10);
}

INSTANTIATE_TEST_SUITE_P(Creature, CreatureKindTest, kKinds, KindName);

// The kinds that climb out over the rim of their hole.
class CreatureRimTest : public CreatureKindTest {};

TEST_P(CreatureRimTest, OnHighGroundItStartsAsDeepBelowTheRimAsTheSpawnerPutIt) {
    Ground(10.f, 50.f);
    const glm::vec3 rim(2.f, 10.f, 0.f);
    // The ground is at 10 and the creature 60 below it, at -50. A depth reckoned from height 0
    // instead of from the rim would end up somewhere else.
    engine::Object* o = Manager::GetPool()->Get(GetParam().pool).Spawn({0.f, 10.f - 60.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    Entity* e = o->GetComponent<Entity>();
    e->onCrawlEnter(glm::vec3(0.f, 10.f, 0.f), Manager::RaycastGround(rim), rim);
    EXPECT_NEAR(e->t->Position().y, -50.f, 1e-4f);
    // Sideways it moves from 0 to the rim at 2 while its height stays, so it climbs at the edge of
    // the hole and not in its middle.
    EXPECT_NEAR(e->t->Position().x, rim.x, 1e-4f);
}

// The Titan and the Ungoliant are left out, since the tests above show that the crawl sets their
// height itself.
INSTANTIATE_TEST_SUITE_P(Creature, CreatureRimTest,
                         ::testing::Values(KindCase{"Bomber", Pool::Bomber}, KindCase{"Fly", Pool::Fly},
                                           KindCase{"Tanker", Pool::Tanker}, KindCase{"Queen", Pool::Queen},
                                           KindCase{"Scarab", Pool::Scarab}),
                         KindName);

} // namespace
