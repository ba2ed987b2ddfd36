/*
 * Follows a unit from creation through damage and death, then splash damage, loading from
 * templates, and the mapping of kinds to pools and names. MakeUnit runs a recipe's setup inside
 * the creation batch, so hooks and values set there are in place before the unit's own creation
 * code. Spawn also calls OnPoolInit, which enters the unit in the manager's registry, so a test
 * that looks at manager->entity makes its manager first. A hit goes through Damaged to
 * damagedEffect and, when it kills, to onDieEnter, and that handler has to call OnDieInit itself
 * to take the unit out again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/pools/BugPool.h"
#include "game/core/pools/InstantPool.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Object;
using engine::Ref;
using engine::World;
using game::Entity;
using game::EntityClass;
using game::Faction;
using game::Manager;

namespace {

// The three suites add nothing to the shared fixture; they only give the tests separate names, so
// that one group can be run by filter.
class EntityTest : public test::GameCoreFixture {};
class EntitySplashTest : public test::GameCoreFixture {};
class EntityDataTest : public test::GameCoreFixture {};

// Counts the hooks of a unit and dies the way every unit's death handler starts.
struct HookCounter {
    int hits = 0;
    int deaths = 0;
    // Both hooks keep this counter's address, and the death hook keeps the unit's as well, so the
    // counter has to outlive the last hit on the unit. Tests call this from a recipe's setup,
    // which puts the hooks in place before creation runs.
    void Install(Entity& e) {
        e.damagedEffect = [this](glm::vec3, glm::vec3, glm::vec3, bool) { ++hits; };
        e.onDieEnter = [this, &e] {
            ++deaths;
            // The handler has to make this call: OnDieInit is what empties the unit's slot in the
            // manager and switches its colliders off.
            e.OnDieInit();
        };
    }
};

// ---- Creation ----

TEST_F(EntityTest, OnlyCreaturesStartOffTheGround) {
    for (Faction f : {Faction::Military, Faction::Bug, Faction::Pirate}) {
        auto recipe = Bug("Unit");
        recipe.faction = f;
        // False does not put the unit in the air. It only stops MakeUnit from forcing isGrounded
        // to true after the batch, so the value checked below is the one creation chose from the
        // faction.
        recipe.isGrounded = false;
        EXPECT_EQ(MakeUnit(recipe)->isGrounded, f != Faction::Bug) << static_cast<int>(f);
    }
}

// Full points are a whole number. With no maxHp given, 37.6 starting points are cut to a maxHp of
// 37, and curHp is then brought down to the same 37.
TEST_F(EntityTest, FullHitPointsComeFromTheTemplateOrTheWholePartOfTheStartingPoints) {
    auto recipe = Bug("Pawn");
    recipe.curHp = 37.6f;
    Entity* fromCurrent = MakeUnit(recipe);
    EXPECT_EQ(fromCurrent->maxHp, 37);
    EXPECT_EQ(fromCurrent->curHp, 37.f);

    // The recipe still carries curHp 37.6, so the 80 below shows that a maxHp given beforehand
    // wins over the starting points.
    recipe.setup = [](Entity& e) { e.maxHp = 80; };
    Entity* fromMax = MakeUnit(recipe);
    EXPECT_EQ(fromMax->curHp, 80.f);

    // A new spawn starts whole again.
    fromMax->curHp = 5.f;
    // Marked dead by hand, without the death hook, so that OnPoolInit alone has to bring back both
    // the points and the living state.
    fromMax->isAlive = false;
    fromMax->OnPoolInit();
    EXPECT_EQ(fromMax->curHp, 80.f);
    EXPECT_TRUE(fromMax->isAlive);
    EXPECT_TRUE(fromMax->hasInitPool);
}

// ---- Damage ----

TEST_F(EntityTest, DamageIsReducedByDefenceAndNeverTakesHitPointsBelowZero) {
    struct Case {
        float defence;
        float damage;
        float hpAfter;
    };
    // Defence works as a percentage taken off the damage: at 50, a hit of 30 costs 30 * (1 - 0.5)
    // = 15 and leaves 85 of 100. From 100 upwards nothing gets through, and 150 must not turn the
    // hit into healing; neither may a negative damage of -20. A hit of 150 on 100 points stops at
    // 0.
    const Case cases[] = {
        {0.f, 30.f, 70.f},    {50.f, 30.f, 85.f}, {25.f, 0.f, 100.f},  {100.f, 30.f, 100.f},
        {150.f, 30.f, 100.f}, {0.f, 150.f, 0.f},  {0.f, -20.f, 100.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "defence " << c.defence << " damage " << c.damage);
        // A fresh counter for each row, so the check for exactly one hit does not add up over the
        // table.
        HookCounter hooks;
        auto recipe = Bug("Pawn");
        recipe.setup = [&](Entity& e) {
            e.defence = c.defence;
            hooks.Install(e);
        };
        Entity* unit = MakeUnit(recipe);
        unit->Damaged(nullptr, c.damage, {}, {}, {}, false);
        EXPECT_FLOAT_EQ(unit->curHp, c.hpAfter);
        // This includes the rows where defence absorbs the whole hit and those where the damage is
        // zero or negative.
        EXPECT_EQ(hooks.hits, 1) << "the hit hook runs on every hit, whatever is left of it";
    }
}

TEST_F(EntityTest, AUnitDiesOnceThroughItsDeathHookAndLeavesTheRegistry) {
    Manager* manager = MakeManager();
    HookCounter hooks;
    auto recipe = Bug("Pawn");
    recipe.setup = [&](Entity& e) { hooks.Install(e); };
    // Spawn rather than MakeUnit, because the test needs the unit registered; as the first one in
    // a new manager it takes slot 0.
    Entity* unit = Spawn(recipe);
    ASSERT_EQ(manager->entity[0].Get(), unit);

    unit->Damaged(nullptr, 60.f, {}, {}, {}, false);
    EXPECT_EQ(hooks.deaths, 0);
    unit->Damaged(nullptr, 60.f, {}, {}, {}, true);
    // The second hit took the remaining 40 points to 0 and killed the unit. This third one lands
    // on a dead unit: it still counts as a hit, but must not run the death hook again.
    unit->Damaged(nullptr, 60.f, {}, {}, {}, true);
    EXPECT_EQ(hooks.hits, 3);
    EXPECT_EQ(hooks.deaths, 1);
    EXPECT_EQ(unit->curHp, 0.f);
    EXPECT_FALSE(unit->isAlive);
    // OnPoolInit sets this flag and death clears it, so a unit taken from the pool again starts
    // from the same state as a new one.
    EXPECT_FALSE(unit->hasInitPool);
    EXPECT_FALSE(manager->entity[0]);
    // Removing a unit that is no longer registered writes an error, so an empty log shows that the
    // slot was cleared exactly once.
    EXPECT_TRUE(GameLog().empty());
}

TEST_F(EntityTest, AUnitWithWeakSpotsCannotDieThroughItsBody) {
    HookCounter hooks;
    auto recipe = Bug("Titan");
    // The inner braces are one Spot with its default values, so the unit gets a single weak spot
    // of 50 points. That one spot is enough to make the body invincible.
    recipe.spots = {{}};
    recipe.setup = [&](Entity& e) { hooks.Install(e); };
    Entity* unit = MakeUnit(recipe);
    EXPECT_TRUE(unit->isInvincible);

    // Invincible does not mean untouched: the body's points run down to 0 and the hit hook fires.
    // Only the step from no points to death is held back.
    unit->Damaged(nullptr, 500.f, {}, {}, {}, true);
    EXPECT_EQ(unit->curHp, 0.f);
    EXPECT_EQ(hooks.hits, 1);
    EXPECT_EQ(hooks.deaths, 0);
    EXPECT_TRUE(unit->isAlive);
}

TEST_F(EntityTest, HitsAfterTheLevelHasEndedDoNothingAtAll) {
    Manager* manager = MakeManager();
    HookCounter hooks;
    auto recipe = Bug("Pawn");
    recipe.setup = [&](Entity& e) { hooks.Install(e); };
    Entity* unit = Spawn(recipe);
    // Set after the spawn, so the unit is registered and whole. The hit is then dropped before any
    // effect, and even the hit hook, which otherwise runs for fully absorbed hits, stays silent.
    manager->hasEnded = true;
    unit->Damaged(nullptr, 500.f, {}, {}, {}, true);
    EXPECT_EQ(unit->curHp, 100.f);
    EXPECT_EQ(hooks.hits, 0);
    EXPECT_EQ(hooks.deaths, 0);
}

TEST_F(EntityTest, DyingUnregistersAndSwitchesCollidersOff) {
    Manager* manager = MakeManager();
    auto recipe = Bug("Pawn");
    engine::Collider* body = nullptr;
    // The collider is added inside the batch, so it is already on the object when the unit's
    // creation runs and the unit can count it as its own.
    recipe.setup = [&](Entity& e) { body = e.GetObject().AddComponent<engine::SphereCollider>(1.f); };
    Entity* unit = MakeUnit(recipe);
    // Switched off by hand first; otherwise the check after OnPoolInit would pass on a collider
    // that had simply never been off.
    body->SetEnabled(false);
    unit->OnPoolInit();
    EXPECT_TRUE(body->Enabled());
    EXPECT_TRUE(unit->IsColliderSame(body));

    unit->OnDieInit();
    EXPECT_FALSE(body->Enabled());
    EXPECT_FALSE(manager->entity[0]);

    // Dying again finds nothing to remove.
    unit->OnDieInit();
    // The whole log is compared, so its single line also proves that the first OnDieInit removed
    // the unit without complaint.
    EXPECT_EQ(GameLog(), (std::vector<std::string>{"Failed to remove the entity - Pawn (Entity)"}));
}

// Each condition is broken alone and restored before the next, so each false answer has one
// possible cause. A hunter with no target yet answers false too.
TEST_F(EntityTest, TargetIsAliveOnlyWhileItExistsStandsAndLives) {
    Entity* hunter = MakeUnit(Bug("Pawn"));
    Entity* tank = MakeUnit(Tank());
    EXPECT_FALSE(hunter->IsTargetAlive());
    hunter->target = tank;
    EXPECT_TRUE(hunter->IsTargetAlive());
    tank->isGrounded = false;
    EXPECT_FALSE(hunter->IsTargetAlive());
    tank->isGrounded = true;
    tank->isAlive = false;
    EXPECT_FALSE(hunter->IsTargetAlive());
    tank->isAlive = true;
    // The tank is standing and alive again here, so only its destruction can explain the answer,
    // and it has to count at once, with no frame in between.
    World::Destroy(&tank->GetObject());
    EXPECT_FALSE(hunter->IsTargetAlive());
}

TEST_F(EntityTest, BurstPartsFallUnderAPullThatGrowsWithTheirNumber) {
    auto recipe = Bug("Pawn");
    // The parts hang under the unit before creation ends, and partParent tells SetParts where to
    // look for them.
    recipe.setup = [](Entity& e) {
        Object* parent = World::CreateObject("Parts", &e.GetNode());
        for (int i = 0; i < 10; ++i)
            World::CreateObject("Part" + std::to_string(i), &parent->GetNode());
        e.partParent = &parent->GetNode();
    };
    Entity* unit = MakeUnit(recipe);
    // SetParts comes first because it collects the children of partParent and records where they
    // sit; InitParts then draws a speed for each and returns them to those places.
    unit->SetParts();
    ASSERT_EQ(unit->parts.size(), 10u);
    unit->InitParts();
    for (int speed : unit->partSpeed) {
        EXPECT_GE(speed, 220);
        EXPECT_LE(speed, 249);
    }
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1);
        // Called by hand once per frame, because each call adds one frame's share to partGravity.
        unit->UpdateParts();
    }
    // Sixty frames of 1/60 s make one second, in which the pull of ten parts builds from 0 to -50.
    EXPECT_NEAR(unit->partGravity, -50.f, 1e-3f);

    // Each spawn puts the parts back where they were recorded.
    const glm::vec3 moved = unit->parts[0]->LocalPosition();
    unit->InitParts();
    // Proves that the parts had really moved, without which the reset to zero below would show
    // nothing. Zero is the recorded place because the parts were created without an offset.
    EXPECT_NE(moved, unit->parts[0]->LocalPosition());
    EXPECT_EQ(unit->parts[0]->LocalPosition(), glm::vec3(0.f));
    EXPECT_EQ(unit->partGravity, 0.f);
}

// ---- Splash damage ----

struct SplashScene {
    Entity* attacker = nullptr;
    std::map<std::string, Entity*> units;
};

// The attacker is Military, so Bug and Pirate units both count as enemies. Each row builds the
// same field around the blast at the origin and changes one argument of the call.
TEST_F(EntitySplashTest, SplashHurtsOnlyEnemiesOfTheAttackerWithinTheRadius) {
    struct Case {
        const char* what;
        std::string primary; // "" for a primary target that is gone
        int radius;
        std::string ignore;
        std::vector<std::string> hurt;
    };
    // Distances from the origin decide the rows: Near stands at 2, Edge at 4.9 and Out at exactly
    // 5, which radius 5 no longer covers. Radius 0 spares even the primary target. A primary on
    // the attacker's own side cancels the whole blast, while one that is already gone does not.
    const std::vector<Case> cases = {
        {"radius 5", "Near", 5, "", {"Near", "Edge"}},
        {"ignored unit spared", "Near", 5, "Near", {"Edge"}},
        {"radius 0 hurts nobody", "Near", 0, "", {}},
        {"primary of the attacker's own side", "Ally", 5, "", {}},
        {"primary already gone", "", 5, "", {"Near", "Edge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the engine's static state, so it has to run before this row's manager and units
        // are made; pointers from the previous row are not used after it.
        Restart();
        MakeManager();
        Entity* attacker = Spawn(Tank());
        std::map<std::string, Entity*> units;
        auto add = [&](const std::string& name, Faction f, glm::vec3 at, bool neutral = false) {
            auto recipe = Bug(name, at);
            recipe.faction = f;
            Entity* e = Spawn(recipe);
            e->isNeutral = neutral;
            units[name] = e;
        };
        add("Near", Faction::Bug, {2.f, 0.f, 0.f});
        add("Edge", Faction::Pirate, {0.f, 0.f, 4.9f});
        add("Out", Faction::Bug, {0.f, 0.f, 5.f});
        // Neutral and Ally both stand 1 away, well inside the radius, so only the neutral flag and
        // the faction can spare them.
        add("Neutral", Faction::Bug, {1.f, 0.f, 0.f}, true);
        add("Ally", Faction::Military, {0.f, 1.f, 0.f});

        // Gone is made without OnPoolInit and destroyed before the blast, so it is not among the
        // units whose points are checked.
        Entity* primary = c.primary.empty() ? MakeUnit(Bug("Gone")) : units[c.primary];
        if (c.primary.empty()) World::Destroy(&primary->GetObject());
        Entity* ignore = c.ignore.empty() ? nullptr : units[c.ignore];
        attacker->SplashDamage(primary, 30.f, c.radius, glm::vec3(0.f), false, ignore);

        EXPECT_EQ(attacker->curHp, 100.f) << "the attacker is never hurt";
        for (const auto& [name, unit] : units) {
            const bool hurt = std::find(c.hurt.begin(), c.hurt.end(), name) != c.hurt.end();
            // Damage does not fall off with distance: Near at 2 and Edge at 4.9 both go from 100
            // to 70.
            EXPECT_EQ(unit->curHp, hurt ? 70.f : 100.f) << name;
        }
    }
}

// SplashDamage walks the registry while the death hooks change it. Six victims with 10 points each
// stand between 0 and 0.5 from the centre, so a blast of 50 with radius 3 kills them all, and each
// must die exactly once.
TEST_F(EntitySplashTest, DeathsThatEmptyAndFillSlotsMidScanAreSafe) {
    Manager* manager = MakeManager();
    Entity* attacker = Spawn(Tank());
    int deaths = 0;
    std::vector<Entity*> victims;
    for (int i = 0; i < 6; ++i) {
        auto recipe = Bug("Victim" + std::to_string(i), {static_cast<float>(i) * 0.1f, 0.f, 0.f});
        recipe.curHp = 10.f;
        recipe.setup = [&](Entity& e) {
            // Captures the counter itself and not the recipe, which is gone by the time the blast
            // runs this handler.
            e.onDieEnter = [&deaths, &e] {
                ++deaths;
                e.OnDieInit();
                // The handler is stored in the unit being destroyed, so nothing it captured may be
                // touched after this call. The spawn that follows uses only static helpers and
                // constants.
                World::Destroy(&e.GetObject());
                // A breeder's death brings another one up, out of the blast.
                Spawn(Bug("Brood", {500.f, 0.f, 0.f}));
            };
        };
        victims.push_back(Spawn(recipe));
    }
    // The primary target is one of the six, so it too is destroyed while the blast is being dealt.
    attacker->SplashDamage(victims[0], 50.f, 3, glm::vec3(0.f), true, nullptr);
    EXPECT_EQ(deaths, 6);
    int brood = 0;
    for (const Ref<Entity>& slot : manager->entity)
        if (slot && slot->GetObject().Name() == "Brood") ++brood;
    // All six newcomers are still registered: none was lost when it took a slot in the middle of
    // the scan, and none was caught by the blast.
    EXPECT_EQ(brood, 6);
}

// ---- Data ----

// Kinds are written by name; the number a template of old carries still reads as the same kind, and
// a name that is no kind is refused.
TEST_F(EntityDataTest, TheKindIsWrittenByNameOrByItsNumber) {
    // The values go into the JSON as they stand, so the first, with its quotes, becomes a string
    // and the second a bare number.
    for (const char* value : {"\"Karkinus\"", "31"}) {
        SCOPED_TRACE(value);
        WriteTemplate(
            "Units/Crab",
            std::string(R"({ "name": "Crab", "components": [ { "type": "Entity", "entityClass": )") + value +
                " } ] }");
        Object* o = engine::Resources::Instantiate("Units/Crab", {});
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetComponent<Entity>()->entityClass, EntityClass::Karkinus);
        // The next row writes the other spelling to the same path. Restart clears the engine's
        // statics in between and then sets the data root again, which the reset forgets.
        Restart();
    }
    WriteTemplate("Units/Crab",
                  R"({ "name": "Crab", "components": [ { "type": "Entity", "entityClass": "Crab" } ] })");
    // An unknown kind fails the whole template: the caller gets null and not a unit with some
    // default kind.
    EXPECT_EQ(engine::Resources::Instantiate("Units/Crab", {}), nullptr);
    EXPECT_TRUE(Logged("entityClass: unknown name \"Crab\""));
}

TEST_F(EntityDataTest, UnitTemplatesNameFactionsCentresAndWeakSpots) {
    WriteTemplate("Units/Crab", R"({
        "name": "Crab",
        "components": [ { "type": "Entity", "faction": "Bug", "entityClass": 31, "curHp": 420,
                          "defence": 20, "center": "Body", "size": 12, "canShoot": true } ],
        "children": [
            { "name": "Body", "position": [0, 3, 0], "children": [
                { "name": "Eye", "components": [ { "type": "Weakspot", "hp": 75.5, "size": 2 } ] } ] } ]
    })");
    Object* o = engine::Resources::Instantiate("Units/Crab", {10.f, 0.f, 0.f});
    ASSERT_NE(o, nullptr);
    Entity* crab = o->GetComponent<Entity>();
    ASSERT_NE(crab, nullptr);
    EXPECT_EQ(crab->faction, Faction::Bug);
    EXPECT_EQ(crab->entityClass, EntityClass::Karkinus);
    EXPECT_EQ(crab->maxHp, 420);
    EXPECT_TRUE(crab->canShoot);
    // The centre is the child named by "center": Body sits 3 above a root placed at x = 10, which
    // gives (10, 3, 0).
    EXPECT_EQ(crab->CenterPosition(), glm::vec3(10.f, 3.f, 0.f));
    ASSERT_EQ(crab->weakSpot.size(), 1u);
    // Weak spots drop the fraction as units do, 75.5 becoming 75. This one is found two levels
    // down, under Body, and is linked back to its unit.
    EXPECT_EQ(crab->weakSpot[0]->maxHp, 75.f);
    EXPECT_EQ(crab->weakSpot[0]->client.Get(), crab);
    EXPECT_TRUE(crab->isInvincible);
    // The unit comes straight from data, without MakeUnit's override, so it keeps the off-ground
    // start of a creature.
    EXPECT_FALSE(crab->isGrounded);
}

TEST_F(EntityDataTest, TheSceneTypeIsSceneData) {
    WriteTemplate("Menu Manager", R"({ "name": "Manager",
        "components": [ { "type": "Manager", "sceneType": "Menu", "hideBurrow": true } ] })");
    Object* o = engine::Resources::Instantiate("Menu Manager");
    ASSERT_NE(o, nullptr);
    Manager* manager = o->GetComponent<Manager>();
    EXPECT_EQ(manager->type, Manager::SceneType::Menu);
    EXPECT_TRUE(manager->hideBurrow);
    // No further call is needed: creating the component from the template is what makes it the
    // current manager.
    EXPECT_EQ(Manager::m.Get(), manager);
    EXPECT_TRUE(Manager::IsMenu());
}

// ---- Kinds ----

TEST_F(EntityDataTest, CreatureAndInstantKindsReachThePoolOfTheSameName) {
    using game::BugPool;
    using game::InstantPool;
    using game::Pool;
    // The pairs are written out because the kinds and the pools are separate enums whose numbers
    // need not agree. A conversion that merely cast the number would fail on any pair that
    // differs.
    const std::pair<BugPool, Pool> bugs[] = {
        {BugPool::Pawn, Pool::Pawn},         {BugPool::Soldier, Pool::Soldier},
        {BugPool::Bomber, Pool::Bomber},     {BugPool::Scarab, Pool::Scarab},
        {BugPool::Queen, Pool::Queen},       {BugPool::Scout, Pool::Scout},
        {BugPool::Hauler, Pool::Hauler},     {BugPool::Tanker, Pool::Tanker},
        {BugPool::Fly, Pool::Fly},           {BugPool::Ungoliant, Pool::Ungoliant},
        {BugPool::Slug, Pool::Slug},         {BugPool::Titan, Pool::Titan},
        {BugPool::Karkinus, Pool::Karkinus}, {BugPool::Tyranopode, Pool::Tyranopode},
        {BugPool::Tuauk, Pool::Tuauk},       {BugPool::Deinolithe, Pool::Deinolithe},
        {BugPool::Scorpid, Pool::Scorpid},   {BugPool::Kraken, Pool::Kraken},
    };
    for (const auto& [kind, pool] : bugs)
        EXPECT_EQ(game::ToPool(kind), pool) << static_cast<int>(kind);
    const std::pair<InstantPool, Pool> instants[] = {
        {InstantPool::Asteroid, Pool::Asteroid},
        {InstantPool::UF_HoverDrone13, Pool::UF_HoverDrone13},
        {InstantPool::UF_Walker21, Pool::UF_Walker21},
        {InstantPool::UF_Vehicle4, Pool::UF_Vehicle4},
        {InstantPool::UF_Vehicle12, Pool::UF_Vehicle12},
        {InstantPool::UF_Vehicle17, Pool::UF_Vehicle17},
        {InstantPool::UF_Battleship16, Pool::UF_Battleship16},
        {InstantPool::UF_Battleship4, Pool::UF_Battleship4},
        {InstantPool::UF_Battleship8, Pool::UF_Battleship8},
        {InstantPool::UF_Battleship11, Pool::UF_Battleship11},
        {InstantPool::UF_Mothership7, Pool::UF_Mothership7},
        {InstantPool::UF_Mothership21, Pool::UF_Mothership21},
        {InstantPool::UF_MonoWheel4, Pool::UF_MonoWheel4},
        {InstantPool::UF_BioMechanic5, Pool::UF_BioMechanic5},
        {InstantPool::UF_Bomber21, Pool::UF_Bomber21},
        {InstantPool::UF_Bomber8, Pool::UF_Bomber8},
        {InstantPool::UF_Bomber17, Pool::UF_Bomber17},
        {InstantPool::UF_Walker16, Pool::UF_Walker16},
        {InstantPool::UF_Walker28, Pool::UF_Walker28},
    };
    for (const auto& [kind, pool] : instants)
        EXPECT_EQ(game::ToPool(kind), pool) << static_cast<int>(kind);
    // A pinned count: adding a pool ahead of Total changes it, which is the cue to look at the
    // tables above again.
    EXPECT_EQ(static_cast<int>(Pool::Total), 46);
}

TEST_F(EntityDataTest, KindNamesAreTheMemberNamesAsDeclared) {
    EXPECT_EQ(game::EntityClassName(EntityClass::Pawn), "Pawn");
    EXPECT_EQ(game::EntityClassName(EntityClass::UF_BioMechanic5), "UF_BioMechanic5");
    EXPECT_EQ(game::EntityClassName(EntityClass::Tyranopode), "Tyranopode");
    EXPECT_EQ(game::EntityClassName(EntityClass::Kraken), "Kraken");
    EXPECT_EQ(game::EntityClassName(EntityClass::Total), "Total");
    // 40 lies just past Total, which is 39, and has to give an empty name. Total itself still has
    // one.
    EXPECT_EQ(game::EntityClassName(static_cast<EntityClass>(40)), "");
    // Templates may store a kind as its number, 31 for Karkinus, so a member inserted in the
    // middle would change the meaning of existing data. This count catches such an insertion.
    EXPECT_EQ(static_cast<int>(EntityClass::Total), 39);
}

} // namespace
