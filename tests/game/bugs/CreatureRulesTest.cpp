/*
 * Steps bombers, flies and tankers through a simulated game scene and compares their state, hit
 * points, height and clips with fixed values or ranges, then loads game templates with one fault
 * each and expects a refusal. The first suite builds the scene in SetUp, so a test places a
 * creature through Grounded or ClimbingOut, enters a state by calling its On...Enter method and
 * steps on with Frames or FramesUntil. The current state is read by comparing processBehavior, a
 * pointer to a member function, with the method of that state. The second suite builds no scene
 * and works on the copied template files alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "game/bugs/Bomber.h"
#include "game/bugs/Fly.h"
#include "game/bugs/Tanker.h"
#include "tests/game/bugs/CreatureFixture.h"

using engine::Clock;
using game::Entity;
using game::Manager;
using game::Pool;

// The rules in which the bomber, the fly and the tanker part from the common creature.
namespace {

class CreatureRulesTest : public test::CreatureFixture {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        Scene();
    }
    // Finds explosions by the name a copy of the template carries. The activity check keeps out
    // pooled copies that exist but are switched off.
    static size_t ActiveExplosions() {
        size_t n = 0;
        for (const engine::Object* o : engine::World::AllObjects())
            if (o->Name() == "BomberExplosion(Clone)" && o->ActiveInHierarchy()) ++n;
        return n;
    }
};

// ---- Bomber ----

TEST_F(CreatureRulesTest, ABomberAtTheTankDealsOneBlowAndExplodesInTheNextStep) {
    game::Bomber* bomber = Grounded<game::Bomber>(Pool::Bomber, {0.f, 0.f, 3.f});
    bomber->OnAttackEnter();
    // Entering the state deals no damage yet: the tank still has its full 100 points until a frame
    // runs Attack.
    ASSERT_EQ(bomber->processBehavior, &game::Bomber::Attack);
    EXPECT_EQ(tank->curHp, 100.f);
    Frames(1);
    EXPECT_EQ(bomber->processBehavior, &game::Bomber::Die);
    EXPECT_FALSE(bomber->entity->isAlive);
    // The tank starts at 100, so the points it lost equal one blow exactly; an explosion that hurt
    // it as well would make the difference larger.
    EXPECT_NEAR(100.f - tank->curHp, bomber->entity->damage, 1e-4f);
    EXPECT_EQ(ActiveExplosions(), 1u);
    // It never attacks again.
    Frames(120);
    EXPECT_NEAR(100.f - tank->curHp, bomber->entity->damage, 1e-4f);
}

TEST_F(CreatureRulesTest, ABomberWhoseTargetLeftTheRangeExplodesWithoutABlow) {
    game::Bomber* bomber = Grounded<game::Bomber>(Pool::Bomber, {0.f, 0.f, 3.f});
    bomber->OnAttackEnter();
    // The flag is cleared and the tank is moved from 3 to 83 units away, so neither the stored
    // flag nor a newly measured distance finds it in range. The pawn in CreatureBiteTest still
    // bites in such a case.
    bomber->entity->isTargetInRange = false;
    tank->t->SetPosition({0.f, 0.f, -80.f});
    Frames(1);
    EXPECT_EQ(bomber->processBehavior, &game::Bomber::Die);
    EXPECT_EQ(tank->curHp, 100.f);
    EXPECT_EQ(ActiveExplosions(), 1u);
}

TEST_F(CreatureRulesTest, ABomberShotDeadExplodesButHurtsNobody) {
    game::Bomber* bomber = Grounded<game::Bomber>(Pool::Bomber, {0.f, 0.f, 3.f});
    Hit(bomber->entity.Get(), 1000.f);
    EXPECT_EQ(bomber->processBehavior, &game::Bomber::Die);
    // No frame has run since the hit, so the explosion has to appear within the Damaged call
    // itself.
    EXPECT_EQ(ActiveExplosions(), 1u);
    // Half a second with the tank only 3 units off gives the explosion the time and the nearness
    // to do harm if it could.
    Frames(30);
    EXPECT_EQ(tank->curHp, 100.f);
}

TEST_F(CreatureRulesTest, AFleeingBomberRunsForAFewSecondsToAPointFarAheadOfTheTank) {
    game::Bomber* bomber = Grounded<game::Bomber>(Pool::Bomber, {0.f, 0.f, 30.f});
    // The tank faces +z; the point lies 1000 units out, within 45 degrees of that.
    bomber->OnFleeEnter();
    const glm::vec3 dest = bomber->fleeDest;
    // The tank stands at the origin, so the length of the point is also its distance from the
    // tank.
    EXPECT_NEAR(glm::length(dest), 1000.f, 1e-2f);
    EXPECT_LE(Manager::UnsignedAngle(glm::vec3(0.f, 0.f, 1.f), dest), 45.f + 1e-3f);
    EXPECT_GE(bomber->fleeDelay, 1.f);
    EXPECT_LE(bomber->fleeDelay, 7.f);
    const glm::vec3 from = bomber->t->Position();
    // The limit of 8 s lies above the longest flight of 7 s, so a result of -1 means that the
    // bomber never stopped fleeing.
    const int frames = FramesUntil([&] { return bomber->processBehavior != &game::Bomber::Flee; }, 60 * 8);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(bomber->processBehavior, &game::Bomber::Idle);
    // The state can change only on a frame, so two frames of slack are allowed: a delay of 3.01 s
    // is 180.6 frames and cannot end before a whole one.
    EXPECT_NEAR(frames / 60.f, bomber->fleeDelay, 2.f / 60.f);
    // Only progress is asked for, because the flight ends by its delay and not by arrival.
    EXPECT_LT(glm::distance(bomber->t->Position(), dest), glm::distance(from, dest));
}

TEST_F(CreatureRulesTest, AfterAFlinchABomberStandsIdleOrNowAndThenFlees) {
    game::Bomber* bomber = Grounded<game::Bomber>(Pool::Bomber, {0.f, 0.f, 60.f});
    int flights = 0;
    // At 9 in 100, 400 tries give about 36 flights with a standard deviation near 6. The bounds
    // below come to 12 and 64, each about four deviations or more away, so chance alone hardly
    // ever fails the test.
    const int tries = 400;
    for (int i = 0; i < tries; ++i) {
        // Entered directly and not through Hit, so that 400 flinches do not add up to a lethal
        // amount of damage.
        bomber->OnDamagedEnter();
        ASSERT_GT(FramesUntil([&] { return bomber->processBehavior != &game::Bomber::Damaged; }, 120), 0);
        if (bomber->processBehavior == &game::Bomber::Flee)
            ++flights;
        else
            EXPECT_EQ(bomber->processBehavior, &game::Bomber::Idle);
    }
    // 9 in 100.
    EXPECT_GT(flights, tries * 3 / 100);
    EXPECT_LT(flights, tries * 16 / 100);
}

// ---- Fly ----

TEST_F(CreatureRulesTest, AFlyRisesFromItsHoleToItsHoverHeightAndStaysOffTheGround) {
    // Starts at the default depth of 20 below the hole, so the climb and its change into Rise are
    // really run and not set by hand.
    game::Fly* fly = ClimbingOut<game::Fly>(Pool::Fly, {0.f, 0.f, 60.f});
    ASSERT_GT(FramesUntil([&] { return fly->processBehavior == &game::Fly::Rise; }, 60 * 20), 0);
    // Grounded means out of the hole here, not touching the ground: the flag is already set while
    // the fly is still going up.
    EXPECT_TRUE(fly->entity->isGrounded);
    const float h = fly->floatHeight.y;
    EXPECT_GE(h, 5.f);
    EXPECT_LE(h, 199.f);
    ASSERT_GT(FramesUntil([&] { return fly->processBehavior != &game::Fly::Rise; }, 60 * 30), 0);
    EXPECT_NEAR(fly->t->Position().y, h, 1.f);
    EXPECT_TRUE(fly->ani->IsPlaying("idle1") || fly->ani->IsPlaying("flying"));
    // Wandering, it keeps the height it has: nothing puts it back on the ground.
    const float y = fly->t->Position().y;
    fly->OnHesitateEnter();
    Frames(120);
    EXPECT_NEAR(fly->t->Position().y, y, 1e-3f);
}

TEST_F(CreatureRulesTest, AFlyHitDuringItsRiseFlinchesAndStaysAtTheHeightItReached) {
    game::Fly* fly = ClimbingOut<game::Fly>(Pool::Fly, {0.f, 0.f, 60.f});
    ASSERT_GT(FramesUntil([&] { return fly->processBehavior == &game::Fly::Rise; }, 60 * 20), 0);
    // The new height is set before Rise is entered again, so that this rise starts out for 150 and
    // the hit 20 frames later falls well short of it.
    fly->floatHeight = glm::vec3(0.f, 150.f, 0.f);
    fly->floatIntervalTime = 1e6f;
    fly->OnRiseEnter();
    Frames(20);
    Hit(fly->entity.Get(), 1.f);
    EXPECT_EQ(fly->processBehavior, &game::Fly::Damaged);
    const float y = fly->t->Position().y;
    EXPECT_LT(y, 149.f);
    // The flinch leads to Hesitate and not back to Rise, which is why the height must hold during
    // the next second.
    ASSERT_GT(FramesUntil([&] { return fly->processBehavior == &game::Fly::Hesitate; }, 120), 0);
    Frames(60);
    EXPECT_NEAR(fly->t->Position().y, y, 1e-3f);
}

TEST_F(CreatureRulesTest, AFlyWhoseClimbEndedAtItsHoverHeightHasArrivedWithoutANanPosition) {
    game::Fly* fly = Grounded<game::Fly>(Pool::Fly, {0.f, 20.f, 60.f});
    // The goal equals the present height, so the way to go is 0. Progress taken as a share of that
    // length would be 0 / 0, which is NaN and would spread into the position.
    fly->floatHeight = glm::vec3(0.f, 20.f, 0.f);
    fly->OnRiseEnter();
    EXPECT_EQ(fly->journeyLength, 0.f);
    Frames(1);
    EXPECT_EQ(fly->processBehavior, &game::Fly::Idle);
    EXPECT_FALSE(std::isnan(fly->t->Position().y));
    EXPECT_EQ(fly->t->Position().y, 20.f);
}

TEST_F(CreatureRulesTest, AFlyChargingDivesDownToTheTank) {
    game::Fly* fly = Grounded<game::Fly>(Pool::Fly, {0.f, 60.f, 60.f});
    fly->OnChaseEnter();
    Frames(60);
    // Both height and distance have to shrink by more than 1 in a second; the distance alone would
    // also pass for a fly that charges on a level line.
    EXPECT_LT(fly->t->Position().y, 60.f - 1.f);
    EXPECT_LT(fly->t->Position().z, 60.f - 1.f);
}

// ---- Tanker ----

TEST_F(CreatureRulesTest, ATankerClimbsOutSlowlyAndWalksStraightInUntilItIsHurt) {
    // Only 5 deep instead of the default 20, since this kind climbs slowly.
    game::Tanker* tanker = ClimbingOut<game::Tanker>(Pool::Tanker, {0.f, 0.f, 80.f}, 5.f);
    // 50 to 79 % of its base speed until the re-pacing next draws.
    EXPECT_GE(tanker->entity->speed, tanker->originalSpeed * 0.5f - 1e-4f);
    EXPECT_LE(tanker->entity->speed, tanker->originalSpeed * 0.79f + 1e-4f);
    ASSERT_GT(FramesUntil([&] { return tanker->processBehavior == &game::Tanker::Approach; }, 60 * 60), 0);
    EXPECT_TRUE(tanker->entity->isGrounded);
    const float before = glm::distance(tanker->t->Position(), tank->t->Position());
    Frames(60);
    EXPECT_EQ(tanker->processBehavior, &game::Tanker::Approach);
    EXPECT_LT(glm::distance(tanker->t->Position(), tank->t->Position()), before - 1.f);
    // Hurt, it behaves as the others do.
    tanker->entity->curHp -= 1.f;
    // The points were taken off directly and not through Damaged, so no flinch was started: the
    // tanker has to notice the loss by itself in this frame.
    Frames(1);
    EXPECT_NE(tanker->processBehavior, &game::Tanker::Approach);
}

TEST_F(CreatureRulesTest, ATankerNeverThreatens) {
    game::Tanker* tanker = Grounded<game::Tanker>(Pool::Tanker, {0.f, 0.f, 120.f});
    // A dead target is what lets the scout in CreatureTest go on to threaten, and the delay is set
    // to 0 on top. The state is checked after each frame for 30 s, so even a short threat would be
    // caught.
    tank->isAlive = false;
    tanker->threatDelay = 0.f;
    tanker->OnHesitateEnter();
    for (int i = 0; i < 60 * 30; ++i) {
        Frames(1);
        ASSERT_NE(tanker->processBehavior, &game::Tanker::Threaten);
    }
}

TEST_F(CreatureRulesTest, ATankerFlinchesWithOneOfItsFourClipsAtItsOwnSpeed) {
    game::Tanker* tanker = Grounded<game::Tanker>(Pool::Tanker, {0.f, 0.f, 60.f});
    // The flinches follow each other with no frame between them, so starting one clip must stop
    // the one before, or the count of playing clips would reach 2.
    for (int i = 0; i < 40; ++i) {
        tanker->OnDamagedEnter();
        int playing = 0;
        for (const char* clip : {"hit1", "hit2", "hit3", "hit4"})
            if (tanker->ani->IsPlaying(clip)) {
                ++playing;
                EXPECT_GE(tanker->ani->Speed(clip), 1.f);
                EXPECT_LE(tanker->ani->Speed(clip), 1.79f + 1e-5f);
            }
        EXPECT_EQ(playing, 1);
    }
}

TEST_F(CreatureRulesTest, ADeadTankerLiesStillTenSecondsThenSinksForTwentyFiveAndGoesBack) {
    game::Tanker* tanker = Grounded<game::Tanker>(Pool::Tanker, {0.f, 0.f, 60.f});
    Hit(tanker->entity.Get(), 100000.f);
    EXPECT_EQ(tanker->processBehavior, &game::Tanker::Die);
    EXPECT_TRUE(tanker->ani->IsPlaying("death1") || tanker->ani->IsPlaying("death2"));
    // The speed of death1 is checked whichever of the two clips was chosen.
    EXPECT_EQ(tanker->ani->Speed("death1"), 0.5f);
    // No burst: the body stays shown.
    for (const auto& r : tanker->entity->render) {
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->Enabled());
    }
    // 595 frames end just short of the 10 s; the 10 frames after the height check carry it past
    // them.
    Frames(60 * 10 - 5);
    EXPECT_EQ(tanker->t->Position().y, 0.f);
    Frames(10);
    EXPECT_EQ(tanker->processBehavior, &game::Tanker::Disappear);
    Frames(60 * 10);
    // Ten seconds of sinking reach -7, that is 0.7 a second, so 25 s end at the -17.5 checked
    // last.
    EXPECT_NEAR(tanker->t->Position().y, -7.f, 0.1f);
    engine::Object& body = tanker->GetObject();
    // With these 890 frames 2095 have passed since the hit, 5 short of the 35 s that lying and
    // sinking take together; the next 20 go past the end. The body can still be read then, because
    // it is switched off and not destroyed.
    Frames(60 * 15 - 10);
    EXPECT_TRUE(body.ActiveInHierarchy());
    Frames(20);
    EXPECT_FALSE(body.ActiveInHierarchy());
    EXPECT_NEAR(tanker->t->Position().y, -17.5f, 0.1f);
}

} // namespace

namespace {

// ---- Bad template data ----

// A shipped template with one thing wrong, and what the refusal names.
struct TemplateFault {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* path;
    // Has to match the file character for character, line breaks and indentation included.
    std::string from;
    std::string to;
    // A part of the logged refusal, enough to name the field or clip at fault.
    const char* message;
};

// Builds no scene, so no manager is made before the faulty template is in place.
class CreatureTemplateFaultTest : public test::CreatureFixture,
                                  public ::testing::WithParamInterface<TemplateFault> {};

TEST_P(CreatureTemplateFaultTest, IsRefusedWhenTheDataLoadsNamingFileAndField) {
    const TemplateFault& c = GetParam();
    // The whole set and its assets are copied first, so that the one change below is the only
    // reason left to refuse the template.
    UseCreatureTemplates();
    std::ifstream in(std::filesystem::path(IRONHULL_DATA_DIR) / "templates" / (std::string(c.path) + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const size_t at = json.find(c.from);
    // Stops here when the shipped template no longer contains the text; otherwise an unchanged
    // template would be loaded and the failure would point at the wrong cause. Only the first
    // match is replaced.
    ASSERT_NE(at, std::string::npos) << c.from;
    json.replace(at, c.from.size(), c.to);
    // Overwrites the copy in the test's data root; the shipped file is only read.
    WriteTemplate(c.path, json);
    EXPECT_EQ(engine::Resources::LoadTemplate(c.path), nullptr);
    EXPECT_TRUE(Logged(std::string("data/templates/") + c.path + ".json")) << testing::PrintToString(FullLog());
    EXPECT_TRUE(Logged(c.message)) << testing::PrintToString(FullLog());
}

// Most rows rename a clip by a space or a capital, so the clip is still in the file but not under
// the exact name its kind asks for. The other two make an attack loop and put a range's upper end
// first.
INSTANTIATE_TEST_SUITE_P(
    Creature, CreatureTemplateFaultTest,
    ::testing::Values(
        TemplateFault{"ATankerWithoutItsThirdFlinch", "Pool/Tanker", "\"name\": \"hit3\"", "\"name\": \"hit 3\"",
                      "(Tanker): its ClipPlayer has no clip \"hit3\""},
        TemplateFault{"ABomberWithALoopingAttack", "Pool/Bomber", "\"name\": \"Attack\"",
                      "\"loop\": true, \"name\": \"Attack\"", "clip \"Attack\" must play once"},
        TemplateFault{"AQueenWithoutHerDeath", "Pool/Queen", "\"name\": \"DieLeft\"", "\"name\": \"Die Left\"",
                      "(Queen): its ClipPlayer has no clip \"DieLeft\""},
        TemplateFault{"AnUngoliantWithoutALowRise", "Pool/Ungoliant", "\"name\": \"ariseLow\"",
                      "\"name\": \"arise Low\"", "no clip \"ariseLow\""},
        TemplateFault{"ATitanWithoutItsCrawl", "Pool/Titan", "\"name\": \"crawl\"", "\"name\": \"Crawl\"",
                      "no clip \"crawl\""},
        TemplateFault{"AScarabWithoutItsDeploy", "Pool/Scarab", "\"name\": \"GetReady\"", "\"name\": \"Get Ready\"",
                      "no clip \"GetReady\""},
        TemplateFault{"AReversedMurmurRange", "Pool/Fly", "\"murmurInterval\": [\n    2,\n    6\n   ]",
                      "\"murmurInterval\": [6, 2]", "murmurInterval"}),
    [](const ::testing::TestParamInfo<TemplateFault>& info) { return std::string(info.param.name); });

} // namespace
