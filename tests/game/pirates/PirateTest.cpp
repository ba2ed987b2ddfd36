/*
 * Spawns the pirate machines and asteroids from their pools, steps the simulation frame by frame
 * and checks how they appear, move, launch and die. One table of pools feeds both the fixture,
 * which provides their templates before the scene is made, and the test that spawns each kind. The
 * other tests put a few machines on the field, force a situation by writing fields or calling
 * methods directly, and then step frames to let the behaviour react. The current state of a
 * machine is read by comparing its processBehavior pointer with a method of its class.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/units/Weakspot.h"
#include "game/pirates/Asteroid.h"
#include "game/pirates/PirateCommon.h"
#include "game/pirates/UF_Battleship.h"
#include "game/pirates/UF_BioMechanic5.h"
#include "game/pirates/UF_Bomber.h"
#include "game/pirates/UF_HoverDrone.h"
#include "game/pirates/UF_MonoWheel.h"
#include "game/pirates/UF_Mothership.h"
#include "game/pirates/UF_Vehicle.h"
#include "game/pirates/UF_Walker.h"
#include "tests/game/bugs/CreatureFixture.h"

using game::Entity;
using game::EntityClass;
using game::Faction;
using game::Manager;
using game::Pool;

namespace {

// Pairs a pool with the class its units must report, so that a pool whose template carries the
// wrong class shows up as a mismatch.
struct KindRow {
    Pool pool;
    EntityClass entityClass;
};

// A row does two jobs: SetUp derives a template path from the pool's name, and the spawn test
// checks the class of what comes out.
const std::vector<KindRow> kKinds = {
    {Pool::UF_Battleship16, EntityClass::UF_Battleship16}, {Pool::UF_Battleship4, EntityClass::UF_Battleship4},
    {Pool::UF_Battleship8, EntityClass::UF_Battleship8},   {Pool::UF_Battleship11, EntityClass::UF_Battleship11},
    {Pool::UF_Bomber21, EntityClass::UF_Bomber21},         {Pool::UF_Bomber8, EntityClass::UF_Bomber8},
    {Pool::UF_Bomber17, EntityClass::UF_Bomber17},         {Pool::UF_HoverDrone13, EntityClass::UF_HoverDrone13},
    {Pool::UF_Mothership7, EntityClass::UF_Mothership7},   {Pool::UF_Mothership21, EntityClass::UF_Mothership21},
    {Pool::UF_Vehicle4, EntityClass::UF_Vehicle4},         {Pool::UF_Vehicle12, EntityClass::UF_Vehicle12},
    {Pool::UF_Vehicle17, EntityClass::UF_Vehicle17},       {Pool::UF_MonoWheel4, EntityClass::UF_MonoWheel4},
    {Pool::UF_Walker21, EntityClass::UF_Walker21},         {Pool::UF_Walker16, EntityClass::UF_Walker16},
    {Pool::UF_Walker28, EntityClass::UF_Walker28},         {Pool::UF_BioMechanic5, EntityClass::UF_BioMechanic5},
    {Pool::Asteroid, EntityClass::Asteroid},
};

class PirateTest : public test::CreatureFixture {
protected:
    // The base set-up runs first and the scene is made last, once the templates and sounds are in
    // place for it.
    void SetUp() override {
        CreatureFixture::SetUp();
        // These templates lie outside the Pool folder, so the loop over the table below cannot
        // derive their paths.
        std::vector<std::string> paths = {"Pirates/Rock 1", "Pirates/Rock 1 Parts", "Pirates/Rock 2",
                                          "Pirates/Rock 2 Parts", "Pirates/Rock 3", "Pirates/Rock 3 Parts"};
        for (const KindRow& k : kKinds) paths.push_back("Pool/" + std::string(game::PoolName(k.pool)));
        for (const std::string& p : paths) UseGameTemplates({p.c_str()});
        // The machines' own sounds, which their templates name.
        const std::filesystem::path sounds = tempDir / "data" / "audio" / "Pirates";
        std::filesystem::create_directories(sounds);
        // copy_file without options fails when the target already exists, so this relies on a
        // sounds folder that does not hold these files yet.
        for (const auto& file :
             std::filesystem::directory_iterator(std::filesystem::path(IRONHULL_DATA_DIR) / "audio" / "Pirates"))
            std::filesystem::copy_file(file.path(), sounds / file.path().filename());
        Scene();
    }
    // The quaternion is the identity, as glm takes w first. Any other facing or height a test sees
    // after the spawn was therefore chosen by the machine itself.
    engine::Object* SpawnKind(Pool kind, glm::vec3 at) {
        return Manager::GetPool()->Get(kind).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
    }
    // Gives null both when the pool hands out nothing and when the object lacks the component. A
    // test that must tell the two apart calls SpawnKind instead.
    template <class T> T* Spawned(Pool kind, glm::vec3 at) {
        engine::Object* o = SpawnKind(kind, at);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Damages the weak spots only and leaves the body alone. The owner's death is not expected to
    // be complete on return, so callers step at least one frame before they check it.
    static void KillWeakspots(Entity& e) {
        for (const auto& ws : e.weakSpot) ws->Damage([](game::Weakspot*) {}, 1e6f);
    }
    // A machine that has left the field is inactive rather than destroyed, which is why the tests
    // may still read its fields and position afterwards.
    static bool IsOut(const engine::Component* c) { return c->GetObject().ActiveInHierarchy(); }
};

// ---- Every kind from the shipped data ----

TEST_F(PirateTest, EveryKindSpawnsFromItsPoolAsAPirateOfItsClassAndRuns) {
    // All nineteen kinds are spawned at the same point before any frame runs, so the 120 frames
    // after the loop step them together.
    for (const KindRow& k : kKinds) {
        SCOPED_TRACE(std::string(game::PoolName(k.pool)));
        engine::Object* o = SpawnKind(k.pool, {0.f, 0.f, 150.f});
        ASSERT_NE(o, nullptr);
        Entity* e = o->GetComponent<Entity>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->faction, Faction::Pirate);
        EXPECT_EQ(e->entityClass, k.entityClass);
        EXPECT_TRUE(e->isAlive);
        EXPECT_TRUE(e->hasInitPool);
        EXPECT_FALSE(e->render.empty());
        EXPECT_TRUE(Manager::IsTargetEnemy(tank, e));
    }
    Frames(120);
    // A log line that names one of these templates counts as a complaint about it and is printed
    // on failure. The first search covers the pools that begin with UF_; the asteroid needs its
    // own.
    for (const std::string& line : FullLog()) EXPECT_EQ(line.find("templates/Pool/UF_"), std::string::npos) << line;
    for (const std::string& line : FullLog()) EXPECT_EQ(line.find("Pool/Asteroid"), std::string::npos) << line;
}

// ---- Gunship and bomber ----

TEST_F(PirateTest, AGunshipDiesOnlyWithItsLastWeakSpotAndAHeavyHitBurstsItAtOnce) {
    auto* ship = Spawned<game::UF_Battleship>(Pool::UF_Battleship8, {0.f, 100.f, 0.f});
    ASSERT_NE(ship, nullptr);
    Entity* e = ship->entity.Get();
    ASSERT_GE(e->weakSpot.size(), 2u);
    e->Damaged(nullptr, 1e6f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), true);
    Frames(2);
    EXPECT_TRUE(e->isAlive) << "the body cannot be hurt while a weak spot lives";
    KillWeakspots(*e);
    // Set before the frame is stepped, because the first falling step reads it. One frame then
    // takes the ship from its last weak spot to off the field.
    ship->isHeavyDamaged = true;
    Frames(1);
    EXPECT_FALSE(e->isAlive);
    EXPECT_FALSE(IsOut(ship)) << "a heavy hit bursts the wreck on its first falling frame";
}

TEST_F(PirateTest, AWreckWithoutTheHeavyFlagFallsAndBurstsOnTheGround) {
    auto* ship = Spawned<game::UF_Battleship>(Pool::UF_Battleship16, {0.f, 60.f, 0.f});
    Entity* e = ship->entity.Get();
    KillWeakspots(*e);
    // Cleared before the frame that notices the death and again after it, in case dying has set
    // it. A raised flag would burst the ship at once and there would be no fall to measure.
    ship->isHeavyDamaged = false;
    Frames(1);
    ship->isHeavyDamaged = false;
    ASSERT_EQ(ship->processBehavior, &game::UF_Battleship::Die);
    // The point of impact is known as soon as the fall begins, while the ship is still about 60
    // units up.
    EXPECT_NEAR(ship->crashPoint.y, 0.f, 1e-3f);
    int frames = 0;
    // The cap of 600 frames, ten seconds at 60 a second, turns a ship that never lands into a
    // failure instead of an endless loop. More than 5 frames tells a real fall from the burst on
    // the first frame.
    while (IsOut(ship) && frames < 600) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 600);
    EXPECT_LT(e->t->Position().y, 0.5f);
}

TEST_F(PirateTest, LaunchPointsAreUsedInTurnAndAnEmptyListLaunchesNothing) {
    auto* ship = Spawned<game::UF_Battleship>(Pool::UF_Battleship16, {0.f, 100.f, 0.f});
    std::vector<engine::Ref<engine::Node>> three = {ship->t, ship->t, ship->t};
    int index = 0;
    std::vector<int> seen;
    // The index is noted before each call because LaunchOne moves it on: 0, 1, 2, then back to 0.
    // It stands at 1 after the fourth call, so the refused launch below must bring it to 2. The
    // same node can serve three times, as only the index is checked.
    for (int i = 0; i < 4; ++i) {
        seen.push_back(index);
        game::pirate::LaunchOne(ship->entity.Get(), three, index, 0.f, true);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    // The point advances also when nothing may leave.
    game::pirate::LaunchOne(ship->entity.Get(), three, index, 0.f, false);
    EXPECT_EQ(index, 2);
    // With no points there is nothing to wrap around, so the index has to stay where it was.
    std::vector<engine::Ref<engine::Node>> none;
    int noIndex = 0;
    game::pirate::LaunchOne(ship->entity.Get(), none, noIndex, 0.f, true);
    EXPECT_EQ(noIndex, 0);
}

TEST_F(PirateTest, AShipWithoutATargetYetAimsItsMissileAtTheUser) {
    // A template with nothing but a name is enough, since the test only finds the instance by that
    // name plus its clone suffix and reads which way it points.
    WriteTemplate("Missile", R"({"name": "Missile"})");
    auto* ship = Spawned<game::UF_Battleship>(Pool::UF_Battleship16, {0.f, 100.f, 0.f});
    // Drops any target the ship picked up on spawning, so that the aim has to fall back on the
    // user.
    ship->entity->target.Reset();
    int index = 0;
    game::pirate::LaunchOne(ship->entity.Get(), ship->missilePoint, index, 0.f, true);
    engine::Object* missile = engine::World::FindByName("Missile(Clone)");
    ASSERT_NE(missile, nullptr);
    // From high above the user, straight down at it.
    EXPECT_LT(missile->GetNode().Forward().y, -0.9f);
}

TEST_F(PirateTest, TheBomberIsHeardGoingDownAfterItHasLeftTheField) {
    auto* bomber = Spawned<game::UF_Bomber>(Pool::UF_Bomber21, {0.f, 0.f, 200.f});
    KillWeakspots(*bomber->entity);
    bomber->isHeavyDamaged = true;
    Frames(2);
    // The bomber must already be inactive here, otherwise the voice found below would not show
    // that the sound outlives it.
    ASSERT_FALSE(IsOut(bomber));
    bool heard = false;
    for (const engine::Audio::VoiceInfo& v : engine::Audio::Voices())
        heard = heard || v.clip == "Pirates/Machine Crash";
    EXPECT_TRUE(heard);
}

TEST_F(PirateTest, ABomberStartsLowFacingTheTankAndDiesOnlyThroughItsWeakSpots) {
    auto* bomber = Spawned<game::UF_Bomber>(Pool::UF_Bomber17, {0.f, 0.f, 200.f});
    ASSERT_NE(bomber, nullptr);
    // The spawn height was 0, so the height read here is the one the bomber chose for itself.
    const float y = bomber->t->Position().y;
    EXPECT_GE(y, 25.f);
    EXPECT_LT(y, 100.f);
    // The tank lies towards negative z from here; below -0.5 means the nose is within 60 degrees
    // of that direction.
    EXPECT_LT(bomber->t->Forward().z, -0.5f);
    EXPECT_FALSE(bomber->entity->onDieEnter);
    KillWeakspots(*bomber->entity);
    Frames(1);
    EXPECT_FALSE(bomber->entity->isAlive);
}

// ---- Hover drone ----

TEST_F(PirateTest, ADroneKilledByDamageBurstsOnItsFirstDyingFrame) {
    auto* drone = Spawned<game::UF_HoverDrone>(Pool::UF_HoverDrone13, {0.f, 0.f, 40.f});
    ASSERT_NE(drone, nullptr);
    Frames(10);
    EXPECT_EQ(drone->processBehavior, &game::UF_HoverDrone::Chase);
    // Death takes hold inside this call: the heavy flag and the Die state are already set before
    // the next frame, which then only has to burst the drone.
    drone->entity->Damaged(nullptr, 1e6f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_TRUE(drone->isHeavyDamaged);
    EXPECT_EQ(drone->processBehavior, &game::UF_HoverDrone::Die);
    Frames(1);
    EXPECT_FALSE(IsOut(drone));
}

TEST_F(PirateTest, ADroneClimbingOverAnObstacleDrawsNoAttackPointUntilItIsAboveIt) {
    auto* drone = Spawned<game::UF_HoverDrone>(Pool::UF_HoverDrone13, {0.f, 0.f, 40.f});
    // The offset 1, 2, 3 is a marker. While forceSoar is set and the obstacle is far above the
    // drone, SetAttackOffset must leave it alone. Once the obstacle height is below the drone,
    // CheckObstacleOnce both clears the flag and draws a new offset.
    drone->forceSoar = true;
    drone->obstacleHeight = 1000;
    drone->attackOffset = glm::vec3(1.f, 2.f, 3.f);
    drone->SetAttackOffset();
    EXPECT_EQ(drone->attackOffset, glm::vec3(1.f, 2.f, 3.f));
    drone->obstacleHeight = -10;
    drone->CheckObstacleOnce();
    EXPECT_FALSE(drone->forceSoar);
    EXPECT_NE(drone->attackOffset, glm::vec3(1.f, 2.f, 3.f));
}

// ---- Mothership ----

TEST_F(PirateTest, AMothershipReleasesMoreGunshipsEveryTwelveLevelsAndFourWithoutALevel) {
    // The expected values fit four plus the level divided by twelve, rounded down: 11 still gives
    // 4, 12 gives 5, and 100 gives 4 + 8 = 12.
    EXPECT_EQ(game::UF_Mothership::ReleaseCount(0), 4);
    EXPECT_EQ(game::UF_Mothership::ReleaseCount(11), 4);
    EXPECT_EQ(game::UF_Mothership::ReleaseCount(12), 5);
    EXPECT_EQ(game::UF_Mothership::ReleaseCount(100), 12);
}

TEST_F(PirateTest, AMothershipRisesByItsDistanceListsItselfAndADivingOneNoLongerCounts) {
    // Both are spawned at height 0. The one 300 units away rises to 300, while the one 600 away
    // stands at 400, not 600.
    auto* a = Spawned<game::UF_Mothership>(Pool::UF_Mothership7, {0.f, 0.f, 300.f});
    auto* b = Spawned<game::UF_Mothership>(Pool::UF_Mothership21, {0.f, 0.f, -600.f});
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->t->Position().y, 300.f, 1e-3f);
    EXPECT_NEAR(b->t->Position().y, 400.f, 1e-3f);
    EXPECT_EQ(manager->mothership.size(), 2u);
    EXPECT_EQ(game::UF_Mothership::LiveMotherships(), 2);
    // The live count drops with the fatal damage, before any frame is stepped. The list is checked
    // only after the heavy flag has burst the ship on the next frame.
    b->entity->Damaged(nullptr, 1e7f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_EQ(game::UF_Mothership::LiveMotherships(), 1);
    b->isHeavyDamaged = true;
    Frames(1);
    EXPECT_EQ(manager->mothership.size(), 1u);
    // It starts unseen.
    EXPECT_GE(a->GetShaderSliceAmount(), 1.f);
}

TEST_F(PirateTest, AMothershipAloneOnTheFieldReleasesItsWaveAndLeavesWhenItIsGone) {
    auto* ship = Spawned<game::UF_Mothership>(Pool::UF_Mothership7, {0.f, 0.f, 300.f});
    // Forty seconds at 60 frames a second, enough for the ship to appear and begin its release.
    Frames(60 * 40);
    EXPECT_TRUE(ship->hasStartedSpawn);
    // The count is read right after CheckEnemy has refreshed it. The mothership accounts for one,
    // so only a higher number shows that a wave is out.
    manager->CheckEnemy();
    EXPECT_GT(manager->aliveEnemyCount, 1) << "the gunships are out";
    // The gunships are shot down; the ship dissolves and is gone.
    for (auto& slot : manager->entity)
        if (Entity* e = slot.Get(); e && e->entityClass != EntityClass::UF_Mothership7 && e->faction == Faction::Pirate)
            KillWeakspots(*e);
    Frames(60 * 45);
    EXPECT_FALSE(IsOut(ship));
    EXPECT_TRUE(manager->mothership.empty());
}

TEST_F(PirateTest, AMothershipRefusedByAFullRegistryNeverJoinsTheListOfMotherships) {
    // Spawns as many fillers as there are slots, so the registry ends up full whether or not other
    // entities already hold some of them.
    for (int i = 0; i < Manager::kEntitySlots; ++i) Spawn(Bug("Filler" + std::to_string(i), {500.f, 0.f, 0.f}));
    ASSERT_FALSE(manager->CanAddEntity());
    engine::Object* o = SpawnKind(Pool::UF_Mothership7, {0.f, 0.f, 300.f});
    Frames(2);
    // A refusal may show as no object, no component or a component marked destroyed, and each is
    // accepted. What matters is that the list of motherships stays empty.
    EXPECT_TRUE(o == nullptr || o->GetComponent<game::UF_Mothership>() == nullptr ||
                o->GetComponent<game::UF_Mothership>()->IsDestroyed());
    EXPECT_TRUE(manager->mothership.empty());
}

TEST_F(PirateTest, AMothershipWithoutALookStillGoesThroughItsFade) {
    auto* ship = Spawned<game::UF_Mothership>(Pool::UF_Mothership7, {0.f, 0.f, 300.f});
    // With no renderers left, the fade has nothing to act on, so reaching Idle shows that its
    // progress does not depend on them. The zero delay starts it without a wait.
    ship->entity->render.clear();
    ship->appearDelay = 0.f;
    Frames(60 * 21);
    EXPECT_EQ(ship->processBehavior, &game::UF_Mothership::Idle);
}

// ---- Ground machines ----

TEST_F(PirateTest, AGroundMachineTooCloseBacksAwayFacingItsTarget) {
    auto* car = Spawned<game::UF_Vehicle>(Pool::UF_Vehicle4, {0.f, 0.f, 5.f});
    ASSERT_NE(car, nullptr);
    // Turned towards the tank, so that moving to a larger z means driving in reverse. Six seconds
    // must take it from 5 to beyond 10.
    car->t->SetRotation(engine::math::LookRotation({0.f, 0.f, -1.f}));
    Frames(2);
    EXPECT_EQ(car->processBehavior, &game::UF_Vehicle::MoveBack);
    Frames(60 * 6);
    EXPECT_GT(car->t->Position().z, 10.f);
    auto* wheel = Spawned<game::UF_MonoWheel>(Pool::UF_MonoWheel4, {0.f, 0.f, 400.f});
    Frames(2);
    EXPECT_EQ(wheel->processBehavior, &game::UF_MonoWheel::Chase);
    EXPECT_FALSE(wheel->action->canShoot) << "a rolling monowheel may not fire";
}

TEST_F(PirateTest, MachinesDieAtOnceAtNoHitPoints) {
    auto* car = Spawned<game::UF_Vehicle>(Pool::UF_Vehicle12, {0.f, 0.f, 80.f});
    auto* walker = Spawned<game::UF_Walker>(Pool::UF_Walker16, {0.f, 0.f, -80.f});
    // No frame is stepped in this test: the death and the removal from the field both happen
    // within the call to Damaged.
    car->entity->Damaged(nullptr, 1e6f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    walker->entity->Damaged(nullptr, 1e6f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_FALSE(IsOut(car));
    EXPECT_FALSE(IsOut(walker));
    EXPECT_FALSE(car->entity->isAlive);
}

// ---- Walkers ----

TEST_F(PirateTest, AWalkerWithoutTheJumpNeverJumpsAndOneWithItComesDownWhereItRose) {
    auto* plain = Spawned<game::UF_Walker>(Pool::UF_Walker21, {60.f, 0.f, 0.f});
    auto* jumper = Spawned<game::UF_Walker>(Pool::UF_Walker28, {-60.f, 0.f, 0.f});
    ASSERT_FALSE(plain->canJump);
    ASSERT_TRUE(jumper->canJump);
    // Both get the same expired delay, which leaves canJump as the difference that decides the
    // outcome.
    plain->jumpDelay = jumper->jumpDelay = -1.f;
    plain->JumpChance();
    EXPECT_NE(plain->processBehavior, &game::UF_Walker::Jump);
    jumper->JumpChance();
    ASSERT_EQ(jumper->processBehavior, &game::UF_Walker::Jump);
    const glm::vec3 from = jumper->t->Position();
    int frames = 0;
    // Runs until the walker leaves the Jump state by itself, with forty seconds as the limit. The
    // jump must last over three seconds and end at the x and z it started from.
    while (jumper->processBehavior == &game::UF_Walker::Jump && frames < 60 * 40) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 60 * 3);
    EXPECT_NEAR(jumper->t->Position().x, from.x, 1e-3f);
    EXPECT_NEAR(jumper->t->Position().z, from.z, 1e-3f);
}

TEST_F(PirateTest, AWalkerWalkingAwayFromItsTargetWalksBackwards) {
    auto* w = Spawned<game::UF_Walker>(Pool::UF_Walker21, {0.f, 0.f, 8.f});
    // The remembered rotation and the torso node are set together so that they agree from the
    // first frame, with the torso already facing the tank.
    w->lastTorsoRot = engine::math::LookRotation({0.f, 0.f, -1.f});
    w->torso->SetRotation(w->lastTorsoRot);
    Frames(100);
    ASSERT_EQ(w->processBehavior, &game::UF_Walker::MoveBack);
    EXPECT_TRUE(w->entity->isBackward);
    // The torso faces the tank, the legs face away from the way it walks, toward the tank too.
    EXPECT_LT(w->torso->Forward().z, -0.5f);
    EXPECT_LT(w->t->Forward().z, -0.5f);
}

// ---- Bio-mechanic ----

TEST_F(PirateTest, TheLastWeakSpotOfTheBioMechanicStartsOneSpasmAndLeavesItInert) {
    auto* bio = Spawned<game::UF_BioMechanic5>(Pool::UF_BioMechanic5, {0.f, 0.f, 150.f});
    ASSERT_NE(bio, nullptr);
    Entity* e = bio->entity.Get();
    // Damage to the body alone must not kill it, however large; the death below has to come from
    // the weak spots.
    e->Damaged(nullptr, 1e6f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    EXPECT_TRUE(e->isAlive);
    KillWeakspots(*e);
    Frames(1);
    EXPECT_FALSE(e->isAlive);
    EXPECT_EQ(bio->processBehavior, &game::UF_BioMechanic5::Die);
    EXPECT_TRUE(e->hasInitPool) << "still registered while it flickers";
    // After eleven seconds the spasm is over and the registration is gone, yet the object stays
    // active. So this machine ends differently from those that go back to their pool, and IsOut
    // must be true here.
    Frames(60 * 11);
    EXPECT_FALSE(e->hasInitPool);
    EXPECT_TRUE(IsOut(bio)) << "the body stays behind, unseen";
}

TEST_F(PirateTest, TheBioMechanicFirstAppearsWhereItWasSpawnedAndLaterNextToTheTank) {
    auto* bio = Spawned<game::UF_BioMechanic5>(Pool::UF_BioMechanic5, {0.f, 0.f, 900.f});
    EXPECT_NEAR(bio->t->Position().z, 900.f, 1e-3f);
    EXPECT_TRUE(bio->hasAppearedFirstTime);
    // The first appearance has already happened on spawning, so entering again takes the later
    // path, which moves the machine from 900 units away to within 600 of the origin. The second
    // behaviour is cleared so that this entry starts without one.
    bio->processBehavior2 = nullptr;
    bio->OnAppearEnter();
    EXPECT_LT(glm::length(bio->t->Position()), 600.f);
}

// ---- Asteroid ----

TEST_F(PirateTest, ARockStartsHighByItsDistanceAndItsBurstHurtsTankAndCreaturesAlike) {
    // The creature stands three units from the origin, close enough to the tank for a single burst
    // to reach both.
    test::GameCoreFixture::UnitRecipe bug = Bug("Bug", {3.f, 0.f, 0.f});
    Entity* creature = Spawn(bug);
    auto* rock = Spawned<game::Asteroid>(Pool::Asteroid, {0.f, 0.f, 300.f});
    ASSERT_NE(rock, nullptr);
    EXPECT_NEAR(rock->t->Position().y, 300.f, 1e-3f);
    EXPECT_EQ(rock->entity->target.Get(), tank);
    const float tankHp = tank->curHp;
    const float bugHp = creature->curHp;
    int frames = 0;
    // Idle is the falling state. The damage is checked straight after the loop, so it must be
    // dealt by the time the state has turned to Die.
    while (rock->processBehavior == &game::Asteroid::Idle && frames < 60 * 30) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(rock->processBehavior, &game::Asteroid::Die);
    EXPECT_LT(tank->curHp, tankHp);
    EXPECT_LT(creature->curHp, bugHp);
    // The pieces fly for ten seconds, then the rock is back in its pool.
    Frames(60 * 9);
    // The checks at nine and at eleven seconds lie on either side of the ten the pieces fly.
    EXPECT_TRUE(IsOut(rock));
    Frames(60 * 2);
    EXPECT_FALSE(IsOut(rock));
}

TEST_F(PirateTest, ARockBurstingAfterTheTankDiedHurtsNobodyAndItsSizeDoesNotGrowOverReuse) {
    auto* rock = Spawned<game::Asteroid>(Pool::Asteroid, {0.f, 0.f, 60.f});
    // Cleared directly instead of by damage, so the hit points stay as they were and any change
    // could only come from the burst.
    tank->isAlive = false;
    const float hp = tank->curHp;
    const glm::vec3 base = rock->originalScale;
    rock->OnDieEnter();
    EXPECT_EQ(tank->curHp, hp);
    for (int i = 0; i < 5; ++i) {
        // Each call must scale from the original size, which keeps the result at twice that or
        // less. Scaling from the current size could double it five times, up to 32 times the
        // original.
        rock->SetSize();
        EXPECT_LE(rock->t->LocalScale().x, base.x * 2.f + 1e-4f);
    }
}

TEST_F(PirateTest, ARockSpawnedOnTheTankFallsStraightDownOnIt) {
    // At zero distance the rock still starts 200 units up, though one 300 away starts at 300, so
    // the height does not shrink to nothing with the distance.
    auto* rock = Spawned<game::Asteroid>(Pool::Asteroid, {0.f, 0.f, 0.f});
    EXPECT_NEAR(rock->t->Position().y, 200.f, 1e-3f);
    EXPECT_NEAR(rock->t->Forward().y, -1.f, 1e-4f);
    // A direction of zero length turns into NaN when normalised, and a rotation built from it
    // would carry that on.
    EXPECT_FALSE(std::isnan(rock->t->Rotation().w));
    EXPECT_EQ(rock->checkRayIn, 0.f) << "the impact ray is cast from the first frame";
}

TEST_F(PirateTest, AFallingRockKeepsItsRangeCheckUpToDate) {
    auto* rock = Spawned<game::Asteroid>(Pool::Asteroid, {0.f, 0.f, 300.f});
    Frames(90);
    // Copied, because the field itself is compared with this value later. A smaller distance 90
    // frames on shows that it is refreshed during the fall.
    const float early = rock->entity->distanceToTarget;
    Frames(90);
    EXPECT_GT(early, 0.f);
    EXPECT_LT(rock->entity->distanceToTarget, early);
}

} // namespace
