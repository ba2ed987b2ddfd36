/*
 * Drives the tank's gun through simulated frames and checks when it fires, how often, when and
 * where its shells do damage, and how the turret's motor sounds. A test lays out the level, runs
 * the tank's first frame, places units relative to the gun, then steps frames and reads the
 * outcome from the time of the last shot and from the units' health. Tests that loop over cases
 * rebuild the level for each one, so no shot or unit carries over. One test needs no world: it
 * walks the shipped templates to guard a rule about layers that the gun's ray depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "tests/game/player/TankFixture.h"

using engine::Clock;
using engine::World;
using game::Entity;
using game::Manager;

namespace {

// The tank's gun on level ground. The clock starts well past the shot interval, so the gun is ready
// at once, and the tank stands still so that distances stay put.
class GunTest : public test::TankFixture {
protected:
    void SetUp() override {
        TankFixture::SetUp();
        // Kept apart from SetUp so that looping tests can build the same level again after
        // Restart.
        Level();
    }
    void Level() {
        Clock::SetTime(100.0);
        FlatGround();
        manager = MakeManager(SceneType::Game);
        tank()->moveSpeed = 0.f;
    }
    // Runs the first frame (the tank's start-up); the turret already points along the view.
    void Start() {
        Frames(1);
        // Cleared after the first frame, so that no speed left by the start-up moves the tank in
        // the frames a test counts.
        tank()->moveSpeedManaged = 0.f;
    }
    // Zero means no shot yet. A shot stores the clock's time, and Level starts the clock at 100,
    // so a real shot cannot be mistaken for none.
    bool HasFired() const { return tank()->shoootTime > 0.0; }
    // An enemy in line, with a block on the layer halfway to it.
    void EnemyBehind(const char* layer) {
        Enemy(AheadOfGun(100.f));
        engine::Object* block = World::CreateObject("Block");
        block->SetLayer(engine::Layers::NameToLayer(layer));
        block->GetNode().SetPosition(AheadOfGun(50.f));
        block->AddComponent<engine::BoxCollider>(glm::vec3(3.f));
    }
    static constexpr float kHp = 10000.f;
    // Raises only the current health, so that a unit outlives repeated hits and its loss can be
    // read as kHp minus curHp.
    static Entity* Tough(Entity* e) {
        e->curHp = kHp;
        return e;
    }
};

TEST_F(GunTest, FiresOnlyWhenItsRayMeetsALiveEnemyFirst) {
    struct Case {
        const char* what;
        std::function<void()> place;
        bool fires;
    };
    // Each placement is a function that runs only once its case has a level of its own, so
    // positions and the gun's range are read from that level's tank.
    const std::vector<Case> cases = {
        {"a creature in line", [this] { Enemy(AheadOfGun(100.f)); }, true},
        {"a pirate machine in line", [this] { Enemy(AheadOfGun(100.f), 2.f, game::Faction::Pirate); }, true},
        {"a dead creature", [this] { Enemy(AheadOfGun(100.f))->isAlive = false; }, false},
        {"a friendly unit", [this] { Enemy(AheadOfGun(100.f), 2.f, game::Faction::Military); }, false},
        {"beyond the gun's range", [this] { Enemy(AheadOfGun(hull()->range + 5.f)); }, false},
        {"beside the line", [this] { Enemy(AheadOfGun(100.f) + ViewRight() * 4.f); }, false},
        {"behind an obstacle", [this] { EnemyBehind("Obstacle"); }, false},
        {"behind a rise in the ground", [this] { EnemyBehind("Ground"); }, false},
        {"in line, but the level has ended",
         [this] {
             Enemy(AheadOfGun(100.f));
             manager->hasEnded = true;
         },
         false},
        {"in line, but paused",
         [this] {
             Enemy(AheadOfGun(100.f));
             manager->Pause(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Level();
        Start();
        // Placed after Start, whose frame ran with no enemy about, so a shot seen below can only
        // come from this placement.
        c.place();
        Frames(2);
        EXPECT_EQ(HasFired(), c.fires);
    }
}

TEST_F(GunTest, FiresNoFasterThanItsInterval) {
    Start();
    // The target must stay alive through all the shots, because the gun holds its fire at a dead
    // one.
    Tough(Enemy(AheadOfGun(60.f)));
    std::vector<double> shots;
    for (int frame = 0; frame < 4 * 60; ++frame) {
        Frames(1);
        // The first frame's value is stored whatever it is, so the gun must fire in that frame: a
        // zero here would make the first gap about 100 s and break the upper bound.
        if (shots.empty() || shots.back() != tank()->shoootTime) shots.push_back(tank()->shoootTime);
    }
    ASSERT_GE(shots.size(), 5u);
    for (size_t i = 1; i < shots.size(); ++i) {
        EXPECT_GT(shots[i] - shots[i - 1], tank()->shotInterval);
        // The gun can fire only on a frame, so a shot may come up to one frame late. With an
        // interval of 0.5 s, 30 frames only equal it, and the shot falls on the 31st, at about
        // 0.517 s.
        EXPECT_LE(shots[i] - shots[i - 1], tank()->shotInterval + 1.0 / 60.0 + 1e-6);
    }
}

TEST_F(GunTest, TheShellLandsAfterItsFlightWithSplashAroundTheImpact) {
    struct Case {
        float distance;
    };
    for (const Case& c : {Case{150.f}, Case{600.f}, Case{1500.f}}) {
        SCOPED_TRACE(std::to_string(c.distance) + " units");
        Restart();
        Level();
        // Raised so that the farthest case, at 1500 units, is within reach.
        hull()->range = 2000.f;
        Start();
        Entity* target = Tough(Enemy(AheadOfGun(c.distance), 2.f, game::Faction::Bug, "Target"));
        // One unit beside the impact and one well outside the splash radius.
        const glm::vec3 impact = AheadOfGun(c.distance - 1.f);
        Entity* near = Tough(Enemy(impact + ViewRight() * 5.f, 1.f, game::Faction::Bug, "Near"));
        Entity* far = Tough(Enemy(impact + ViewRight() * 12.f, 1.f, game::Faction::Bug, "Far"));
        ASSERT_TRUE(World::RunUntil([this] { return HasFired(); }, 3));
        // Kept now, because the gun may fire again during a long flight and overwrite the time.
        const double shot = tank()->shoootTime;
        ASSERT_TRUE(World::RunUntil([target] { return target->curHp < kHp; }, 200));
        const double landed = Clock::Time() - shot;
        // Shells cover 1500 units a second, so the three cases take about 0.1, 0.4 and 1 s, or 6,
        // 24 and 60 frames. The damage must come on the first frame at or after that time.
        const double flight = glm::distance(target->t->Position(), tank()->t->Position()) / 1500.0;
        EXPECT_GE(landed, flight - 1e-6);
        EXPECT_LT(landed, flight + 1.0 / 60.0 + 1e-6);
        // Read on the frame of the first landing, before a later shell can add its own damage.
        EXPECT_FLOAT_EQ(target->curHp, kHp - hull()->damage)
            << "the direct hit only: the splash passes it over";
        // Splash does not weaken with distance here: five units away the loss is the full damage.
        EXPECT_FLOAT_EQ(near->curHp, kHp - hull()->damage);
        EXPECT_FLOAT_EQ(far->curHp, kHp);
    }
}

TEST_F(GunTest, AShellWhoseTargetIsGoneStillSplashes) {
    hull()->range = 2000.f;
    Start();
    Entity* target = Enemy(AheadOfGun(900.f));
    Entity* near = Tough(Enemy(AheadOfGun(899.f) + ViewRight() * 4.f, 1.f));
    ASSERT_TRUE(World::RunUntil([this] { return HasFired(); }, 3));
    // The pointer to the target must not be used after this. With nothing left in line no second
    // shell follows, so the neighbour loses exactly one hit.
    World::Destroy(&target->GetObject());
    // 900 units take 0.6 s, about 36 frames, so 60 leave room to spare.
    Frames(60);
    EXPECT_FLOAT_EQ(near->curHp, kHp - hull()->damage);
}

TEST_F(GunTest, TheShellsDamageGrowsWithTheDamageLevel) {
    for (int level : {0, 40}) {
        SCOPED_TRACE("damage level " + std::to_string(level));
        Restart();
        Level();
        // A static of Tank, set before Start so that it is in place when the tank starts up.
        game::Tank::levelDamage = level;
        Start();
        Entity* target = Tough(Enemy(AheadOfGun(30.f)));
        ASSERT_TRUE(World::RunUntil([target] { return target->curHp < kHp; }, 30));
        // The bonus is linear, 2% a level: the factor is 1 at level 0 and 1.8 at level 40.
        EXPECT_NEAR(kHp - target->curHp, hull()->damage * (1.f + 0.8f * static_cast<float>(level) / 40.f),
                    1e-3f);
    }
}

TEST_F(GunTest, TheHitComesFromWhereTheTankFired) {
    hull()->range = 2000.f;
    Start();
    // Both speeds are set again because Level and Start zeroed them.
    tank()->moveSpeedManaged = tank()->moveSpeed = 12.f;
    Entity* target = Tough(Enemy(AheadOfGun(1200.f)));
    glm::vec3 origin(0.f);
    target->damagedEffect = [&origin](glm::vec3, glm::vec3, glm::vec3 from, bool) { origin = from; };
    ASSERT_TRUE(World::RunUntil([this] { return HasFired(); }, 3));
    // Must be read on the frame of the shot, since the tank is moving and the match below allows
    // only 1e-4.
    const glm::vec3 firedFrom = tank()->t->Position();
    ASSERT_TRUE(World::RunUntil([target] { return target->curHp < kHp; }, 120));
    EXPECT_GT(glm::distance(tank()->t->Position(), firedFrom), 5.f) << "the tank drove on during the flight";
    EXPECT_LT(glm::distance(origin, firedFrom), 1e-4f);
}

// The gun looks past the ground for units before it asks where its ray meets the ground: that holds
// only while no unit stands on the ground's layer.
bool PutsOnTheGround(const nlohmann::json& node) {
    if (!node.is_object()) return false;
    if (node.value("layer", std::string()) == "Ground") return true;
    if (const auto children = node.find("children"); children != node.end() && children->is_array())
        for (const nlohmann::json& child : *children)
            if (PutsOnTheGround(child)) return true;
    return false;
}

// Searches the whole tree, so a template counts as a unit even when only a nested child carries
// the Entity component.
bool HasAUnit(const nlohmann::json& node) {
    if (!node.is_object()) return false;
    if (const auto components = node.find("components"); components != node.end() && components->is_array())
        for (const nlohmann::json& c : *components)
            if (c.is_object() && c.value("type", std::string()) == "Entity") return true;
    if (const auto children = node.find("children"); children != node.end() && children->is_array())
        for (const nlohmann::json& child : *children)
            if (HasAUnit(child)) return true;
    return false;
}

TEST(GunDataTest, NoShippedUnitStandsOnTheGroundsLayer) {
    int units = 0, grounds = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(IRONHULL_DATA_DIR) / "templates")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // Comments in the JSON are accepted, and a syntax error gives a discarded value instead of
        // an exception, so the next line can name the template.
        const nlohmann::json t = nlohmann::json::parse(in, nullptr, false, true);
        ASSERT_FALSE(t.is_discarded()) << entry.path();
        const bool isUnit = HasAUnit(t), isGround = PutsOnTheGround(t);
        units += isUnit;
        grounds += isGround;
        // Both answers cover the whole template, so a unit with a single child on the ground's
        // layer fails too. The check does not stop the walk, so one run lists each offender.
        EXPECT_FALSE(isUnit && isGround) << entry.path().filename();
    }
    // The walk found both kinds, so it reads the fields the templates use.
    EXPECT_GT(units, 10);
    EXPECT_GT(grounds, 0);
}

TEST_F(GunTest, TheTurretMotorHumsWhileTheTurretTurnsTowardsTheViewAndFallsQuietOnIt) {
    Start();
    engine::AudioSource* motor = tank()->audTurret.Get();
    ASSERT_NE(motor, nullptr);
    Frames(2);
    EXPECT_FALSE(motor->IsPlaying()) << "on the view from the start";
    engine::InputScript::MoveMouseBy({300.f, 0.f}); // the view turns well away from the barrel
    Frames(1);
    EXPECT_TRUE(motor->IsPlaying());
    Frames(1);
    EXPECT_TRUE(motor->IsPlaying()) << "a motor already humming keeps on";
    bool isQuiet = false;
    // Allows up to 600 frames, 10 s, for the turret to come round, and stops at the first quiet
    // one.
    for (int i = 0; i < 600 && !isQuiet; ++i) {
        Frames(1);
        isQuiet = !motor->IsPlaying();
    }
    EXPECT_TRUE(isQuiet) << "quiet once the barrel is on the view";
}

} // namespace
