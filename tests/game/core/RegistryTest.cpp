/*
 * Checks how the scene's manager keeps units, missiles and radar rings in tables with a fixed
 * number of slots, and how target searches read those tables. The tests build a manager through
 * the fixture, fill slots in a known order and compare the returned pointers, slot contents or log
 * lines. Slot order decides ties and scans, so the tests that depend on it spawn the tank first,
 * which puts it in slot 0. Spawn makes a unit and registers it, while MakeUnit only makes it.
 * Tests that rebuild the scene for each case call Restart before MakeManager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/player/AntiMissile.h"
#include "game/player/Missile.h"
#include "game/player/RadarCircle.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Object;
using engine::Ref;
using engine::World;
using game::Entity;
using game::Faction;
using game::Manager;
using game::Missile;
using game::RadarCircle;

namespace {

class RegistryTest : public test::GameCoreFixture {};
class RegistryQueryTest : public test::GameCoreFixture {};

template <class T> T* AddObjectWith(const std::string& name) {
    return World::CreateObject(name)->AddComponent<T>();
}

// Matches whole lines only, so the expected text must include the "(Entity)" part that ToString
// adds.
size_t CountOf(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

// Counts objects, not components: one object with two components of T adds one. The IsDestroyed
// test leaves out objects that are destroyed but still listed.
template <class T> size_t LiveComponents() {
    size_t n = 0;
    for (Object* o : World::AllObjects())
        if (!o->IsDestroyed() && o->GetComponent<T>()) ++n;
    return n;
}

// ---- Adding and removing ----

TEST_F(RegistryTest, The257thUnitIsRefusedAndDestroyedAndAGoneUnitFreesItsSlot) {
    Manager* manager = MakeManager();
    std::vector<Entity*> units;
    // Fills all 256 slots in order, so an index into units is also a slot number. The check on
    // slot 17 below relies on this.
    for (int i = 0; i < 256; ++i)
        units.push_back(Spawn(Bug("Unit" + std::to_string(i))));
    EXPECT_FALSE(manager->CanAddEntity());

    // MakeUnit does not register the unit, so the OnPoolInit call below is the one that asks for a
    // slot and is refused.
    Entity* extra = MakeUnit(Bug("Unit256"));
    // Taken before the refusal, because the Ref turns empty when its object is destroyed and the
    // raw pointer cannot show that.
    const Ref<Object> extraObject = &extra->GetObject();
    EXPECT_FALSE(extra->OnPoolInit());
    EXPECT_FALSE(extraObject) << "a refused unit is destroyed at once";
    // Comparing the whole log also proves that the 256 accepted units logged nothing.
    EXPECT_EQ(GameLog(), (std::vector<std::string>{"Failed to add new entity - Unit256 (Entity)"}));

    // No removal call: the slot of a unit whose object has gone simply counts as free again.
    World::Destroy(&units[17]->GetObject());
    EXPECT_TRUE(manager->CanAddEntity());
    Entity* late = Spawn(Bug("Late"));
    // Slot 17 was the only free one, so Late must land there and the table is full again.
    EXPECT_EQ(manager->entity[17].Get(), late);
    EXPECT_FALSE(manager->CanAddEntity());
}

// Runs one script against three tables, with the differences held in callbacks: add, add again,
// fill up, overflow, remove a stranger, remove a member, remove it again.
TEST_F(RegistryTest, EveryRegistryRefusesDuplicatesAndOverflowAndLogsFailedRemovals) {
    struct Registry {
        const char* name;
        int slots;
        // Must return a component that is not in the table yet, or the first add of the script
        // would be refused as a duplicate.
        std::function<engine::Component*(const std::string&)> make;
        // The rows cast down with static_cast, which checks nothing at run time, so add and remove
        // may only be given components from the same row's make.
        std::function<bool(Manager&, engine::Component*)> add;
        std::function<bool(Manager&, engine::Component*)> remove;
        std::function<bool(Manager&)> canAdd; // empty where the registry offers no such test
        std::string addFailure;
        std::string removeFailure;
    };
    const std::vector<Registry> registries = {
        {"entity", 256, [](const std::string& n) { return MakeUnit(Bug(n)); },
         [](Manager& m, engine::Component* c) { return m.AddEntity(static_cast<Entity*>(c)); },
         [](Manager& m, engine::Component* c) { return m.RemoveEntity(static_cast<Entity*>(c)); },
         [](Manager& m) { return m.CanAddEntity(); }, "Failed to add new entity - ",
         "Failed to remove the entity - "},
        // A missile registers itself when it is made; it is taken out again here so that the test
        // drives the registry's refusals by hand, as for the others.
        {"missile", 128,
         [](const std::string& n) {
             Missile* made = AddObjectWith<Missile>(n);
             if (Manager* m = Manager::m.Get()) m->RemoveMissile(made);
             return made;
         },
         [](Manager& m, engine::Component* c) { return m.AddMissile(static_cast<Missile*>(c)); },
         [](Manager& m, engine::Component* c) { return m.RemoveMissile(static_cast<Missile*>(c)); }, nullptr,
         "Failed to add new missile - ", "Failed to remove the missile - "},
        {"radarCircle", 128, [](const std::string& n) { return AddObjectWith<RadarCircle>(n); },
         [](Manager& m, engine::Component* c) { return m.AddRadarCircle(static_cast<RadarCircle*>(c)); },
         [](Manager& m, engine::Component* c) { return m.RemoveRadarCircle(static_cast<RadarCircle*>(c)); },
         [](Manager& m) { return m.CanAddRadarCircle(); }, "Failed to add new radarCircle - ",
         "Failed to remove the radarCircle - "},
    };
    for (const Registry& r : registries) {
        SCOPED_TRACE(r.name);
        Restart();
        Manager* manager = MakeManager();
        // The scene's radar has already asked for its permanent ring: the count starts from empty.
        for (engine::Ref<RadarCircle>& slot : manager->radarCircle)
            slot.Reset();

        engine::Component* first = r.make("First");
        EXPECT_TRUE(r.add(*manager, first));
        EXPECT_FALSE(r.add(*manager, first));
        // Both names in the message are the same here, because the component clashes with itself.
        EXPECT_EQ(GameLog().back(), first->ToString() + " already exists for " + first->ToString());

        // Starts at 1 because First already holds a slot: with 128 slots, N1 to N127 take the
        // rest. ASSERT stops at the first failed add, since the overflow check needs a table that
        // is exactly full.
        for (int i = 1; i < r.slots; ++i)
            ASSERT_TRUE(r.add(*manager, r.make("N" + std::to_string(i))));
        // An empty std::function tests as false, and calling it would throw, so the missile row
        // skips this check.
        if (r.canAdd) {
            EXPECT_FALSE(r.canAdd(*manager));
        }
        engine::Component* overflow = r.make("Overflow");
        EXPECT_FALSE(r.add(*manager, overflow));
        EXPECT_EQ(GameLog().back(), r.addFailure + overflow->ToString());

        // Overflow never got a slot, so this removal finds nothing and leaves the table full.
        // Removing First then opens exactly one slot.
        EXPECT_FALSE(r.remove(*manager, overflow));
        EXPECT_EQ(GameLog().back(), r.removeFailure + overflow->ToString());
        EXPECT_TRUE(r.remove(*manager, first));
        if (r.canAdd) {
            EXPECT_TRUE(r.canAdd(*manager));
        }
        EXPECT_FALSE(r.remove(*manager, first)) << "removed once, it is no longer found";
    }
}

TEST_F(RegistryTest, RemovingAUnitWhoseObjectIsGoneFindsNothing) {
    Manager* manager = MakeManager();
    Entity* unit = Spawn(Bug("Pawn"));
    World::Destroy(&unit->GetObject());
    // The slot reads as empty once the object is destroyed, so the search cannot match the
    // pointer. The log line below still carries the unit's name.
    EXPECT_FALSE(manager->RemoveEntity(unit));
    EXPECT_EQ(CountOf(GameLog(), "Failed to remove the entity - Pawn (Entity)"), 1u);
}

// ---- Radar rings and turrets ----

TEST_F(RegistryTest, RingsAtTheSamePositionWithinAToleranceAreDuplicates) {
    Manager* manager = MakeManager();
    RadarCircle* ring = AddObjectWith<RadarCircle>("Ring");
    // The duplicate test compares this stored position. The ring's own node is not moved, so a
    // check against the node would fail here.
    ring->worldPos = {10.f, 0.f, -4.f};
    ASSERT_TRUE(manager->AddRadarCircle(ring));

    EXPECT_TRUE(manager->HasDuplicatedRadarCircle({10.f, 0.f, -4.f}));
    // Floats near 10 are about 9.5e-7 apart, so 5e-6 is stored as 5 steps and 2e-5 as 21. The
    // tolerance has to lie between the two, and a much smaller offset would round away and test
    // nothing.
    EXPECT_TRUE(manager->HasDuplicatedRadarCircle({10.f + 5e-6f, 0.f, -4.f}));
    EXPECT_FALSE(manager->HasDuplicatedRadarCircle({10.f + 2e-5f, 0.f, -4.f}));
    // No removal call here either: a destroyed ring stops blocking its position by itself.
    World::Destroy(&ring->GetObject());
    EXPECT_FALSE(manager->HasDuplicatedRadarCircle({10.f, 0.f, -4.f}));
}

TEST_F(RegistryTest, ARingIsMadeOnlyWhereThereIsNoneYet) {
    WriteTemplate("Radar Circle",
                  R"({ "name": "Radar Circle", "components": [ { "type": "RadarCircle" } ] })");
    Manager* manager = MakeManager();
    RadarCircle* existing = AddObjectWith<RadarCircle>("Ring");
    existing->worldPos = {1.f, 2.f, 3.f};
    manager->AddRadarCircle(existing);

    // The counts below add up. This position matches the existing ring, so the total stays 1;
    // moving x from 1 to 7 makes a second ring, and the Queen at x 40 gets a third.
    Manager::SetRadarCircle({1, 0, 0, 1}, {1.f, 2.f, 3.f}, 0.5f, 3.5f, 0, 0.75f, nullptr, true);
    EXPECT_EQ(LiveComponents<RadarCircle>(), 1u);
    Manager::SetRadarCircle({1, 0, 0, 1}, {7.f, 2.f, 3.f}, 0.5f, 3.5f, 0, 0.75f, nullptr, true);
    EXPECT_EQ(LiveComponents<RadarCircle>(), 2u);

    manager->SetNotableEnemyRadarCircle(Spawn(Bug("Queen", {40.f, 0.f, 0.f})));
    EXPECT_EQ(LiveComponents<RadarCircle>(), 3u);
}

TEST_F(RegistryTest, AntiMissileTurretsAreMadeOncePerCount) {
    WriteTemplate("Anti Missile",
                  R"({ "name": "Anti Missile", "components": [ { "type": "AntiMissile" } ] })");
    for (int count : {-1, 0, 1, 2, 5}) {
        SCOPED_TRACE(count);
        // Clears the turrets of the previous count. Without it they would pile up, and the last
        // case would find 1 + 2 + 5 = 8 instead of 5.
        Restart();
        Manager* manager = MakeManager();
        Entity* tank = MakeUnit(Tank());
        manager->SetAntiMissile(tank, tank->t, 140, 1.f, count);
        // A negative count makes no turret, the same as zero: max(-1, 0) is 0.
        EXPECT_EQ(LiveComponents<game::AntiMissile>(), static_cast<size_t>(std::max(count, 0)));
    }
}

// ---- Faction tests ----

TEST_F(RegistryQueryTest, EnemiesAreLiveUnitsOfAnotherFactionThatAreNotNeutral) {
    MakeManager();
    // None of these units is registered, so the answers must come from the units themselves and
    // not from the manager's table.
    Entity* tank = MakeUnit(Tank());
    Entity* bug = MakeUnit(Bug("Pawn"));
    auto pirateSpec = Bug("Drone");
    pirateSpec.faction = Faction::Pirate;
    Entity* pirate = MakeUnit(pirateSpec);
    Entity* neutral = MakeUnit(Bug("Rock"));
    neutral->isNeutral = true;
    Entity* gone = MakeUnit(Bug("Gone"));
    World::Destroy(&gone->GetObject());

    EXPECT_TRUE(Manager::IsTargetEnemy(bug, tank));
    EXPECT_TRUE(Manager::IsTargetEnemy(pirate, bug));
    EXPECT_FALSE(Manager::IsTargetEnemy(bug, bug));
    // Neutrality wins over faction: Rock is a bug like Pawn, yet it is nobody's enemy here.
    EXPECT_FALSE(Manager::IsTargetEnemy(neutral, tank));
    EXPECT_FALSE(Manager::IsTargetEnemy(gone, tank));
    EXPECT_FALSE(Manager::IsTargetEnemy(nullptr, tank));
    // A scene without a tank scores no kills.
    EXPECT_FALSE(Manager::IsTargetEnemy(bug, nullptr));

    // The mask joins the layers of the two other factions and leaves out the unit's own. With no
    // unit to ask about, only the ground layer is left.
    EXPECT_EQ(Manager::GetEnemyLayer(tank), Manager::layerBug | Manager::layerPirate);
    EXPECT_EQ(Manager::GetEnemyLayer(bug), Manager::layerMilitary | Manager::layerPirate);
    EXPECT_EQ(Manager::GetEnemyLayer(pirate), Manager::layerMilitary | Manager::layerBug);
    EXPECT_EQ(Manager::GetEnemyLayer(nullptr), Manager::layerGround);
    EXPECT_TRUE(Manager::IsBug(bug));
    EXPECT_FALSE(Manager::IsBug(pirate));
}

// ---- Targeting ----

TEST_F(RegistryQueryTest, OnlyLiveGroundedEnemiesAreTargetsAndTheFlatConeAlsoSeesClimbers) {
    struct Case {
        const char* what;
        // Runs after the unit is spawned, so it alters a unit that already holds a slot, as
        // happens in play.
        std::function<void(Entity&)> change;
        bool isTarget;      // for every query but the broad one
        bool isBroadTarget; // GetNearTargetFrontAll
    };
    const std::vector<Case> cases = {
        {"live enemy", [](Entity&) {}, true, true},
        {"still climbing out", [](Entity& e) { e.isGrounded = false; }, false, true},
        {"neutral", [](Entity& e) { e.isNeutral = true; }, false, false},
        {"dead", [](Entity& e) { e.isAlive = false; }, false, false},
        {"same faction", [](Entity& e) { e.faction = Faction::Military; }, false, false},
        {"object gone", [](Entity& e) { World::Destroy(&e.GetObject()); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Manager* manager = MakeManager();
        Entity* tank = Spawn(Tank());
        // Straight ahead at distance 10, well inside the cone, so only the change made to the unit
        // can decide the result.
        Entity* enemy = Spawn(Bug("Pawn", {0.f, 0.f, 10.f}));
        c.change(*enemy);
        Entity* expected = c.isTarget ? enemy : nullptr;
        EXPECT_EQ(manager->GetNearTarget(tank), expected);
        EXPECT_EQ(manager->GetNearTargetFront(tank, {0.f, 0.f, 1.f}, 30), expected);
        // Index 0 is the tank's own slot, so the scan also has to pass over the asker before it
        // reaches the enemy in slot 1.
        EXPECT_EQ(manager->GetRandomTarget(tank, 0), expected);
        EXPECT_EQ(manager->GetNearTargetFrontAll(tank, {0.f, 0.f, 1.f}, 30),
                  c.isBroadTarget ? enemy : nullptr);
    }
}

TEST_F(RegistryQueryTest, NearestWinsAndEqualDistancesKeepTheLowerSlot) {
    Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    Entity* far = Spawn(Bug("Far", {0.f, 0.f, 30.f}));
    Entity* right = Spawn(Bug("Right", {12.f, 0.f, 0.f}));
    Entity* left = Spawn(Bug("Left", {-12.f, 0.f, 0.f}));
    // Right and Left are both 12 away, in slots 2 and 3, so the lower slot wins. Far, in slot 1,
    // loses because distance is compared first.
    EXPECT_EQ(manager->GetNearTarget(tank), right);

    // Left takes the lowest free slot once Far has gone, and keeps the tie from there.
    World::Destroy(&far->GetObject());
    // The removal has to come first, since adding a unit that is still registered is refused. Left
    // then moves from slot 3 to slot 1, below Right in slot 2.
    manager->RemoveEntity(left);
    manager->AddEntity(left);
    EXPECT_EQ(manager->entity[1].Get(), left);
    EXPECT_EQ(manager->GetNearTarget(tank), left);
    (void)right;
}

TEST_F(RegistryQueryTest, FrontConeMeasuresToTheCentreButDistanceBetweenRoots) {
    Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    // Nearer, but to the side.
    Spawn(Bug("Side", {8.f, 0.f, 2.f}));
    Entity* ahead = Spawn(Bug("Ahead", {0.f, 0.f, 40.f}));
    // Its root is dead ahead and near, but its body centre hangs far out to the side.
    auto offsetSpec = Bug("Offset", {0.f, 0.f, 20.f});
    // Puts the centre at (-30, 0, 20) while the root stays at (0, 0, 20). Seen from the tank, the
    // centre is about 56 degrees off the forward axis, although the root is exactly on it.
    offsetSpec.setup = [](Entity& e) {
        Object* c = World::CreateObject("Center", &e.GetNode());
        c->GetNode().SetLocalPosition({-30.f, 0.f, 0.f});
        e.center = &c->GetNode();
    };
    Spawn(offsetSpec);
    // High overhead in front: outside the cone in 3-D, inside once flattened.
    Entity* overhead = Spawn(Bug("Overhead", {0.f, 30.f, 6.f}));

    // Side is about 76 degrees off axis, Offset's centre about 56 and Overhead about 79, so all
    // three fall outside and Ahead wins despite being 40 away.
    EXPECT_EQ(manager->GetNearTargetFront(tank, {0.f, 0.f, 1.f}, 30), ahead);
    // With height dropped, Overhead is straight ahead. It is also nearer than Ahead whether or not
    // height counts in the distance: 6 or about 31 against 40.
    EXPECT_EQ(manager->GetNearTargetFrontAll(tank, {0.f, 0.f, 1.f}, 30), overhead);
    // Nothing stands behind the tank, and the search returns null rather than falling back to a
    // target outside the cone.
    EXPECT_EQ(manager->GetNearTargetFront(tank, {0.f, 0.f, -1.f}, 30), nullptr);
}

TEST_F(RegistryQueryTest, RandomTargetScansUpFromTheIndexThenDown) {
    Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    // The tank fills slot 0, so positions in this vector equal slot numbers.
    std::vector<Entity*> bySlot = {tank};
    for (int i = 1; i < 10; ++i) {
        auto recipe = Bug("U" + std::to_string(i));
        // Slots 3 and 7 hold enemies; the rest are the tank's own side.
        if (i != 3 && i != 7) recipe.faction = Faction::Military;
        bySlot.push_back(Spawn(recipe));
    }
    struct Case {
        int index;
        int slot;
    };
    // The start slot itself counts, so 3 finds 3, while 4 scans up to 7. From 8 and 255 nothing
    // lies above, so the scan turns down to 7. An index of -5 is accepted and finds 3, like 0.
    for (const Case c : {Case{0, 3}, Case{3, 3}, Case{4, 7}, Case{8, 7}, Case{255, 7}, Case{-5, 3}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(manager->GetRandomTarget(tank, c.index), bySlot[static_cast<size_t>(c.slot)]);
    }
}

TEST_F(RegistryQueryTest, RandomTargetExceptFromStartsAfterItsSlotElseFromARandomSlot) {
    struct Case {
        const char* what;
        int exceptSlot; // -1: not registered
        int otherSlot;
    };
    const std::vector<Case> cases = {
        {"other above", 10, 12},
        {"other below: from a random start", 10, 4},
        {"excepted in the last slot wraps to 0", 255, 4},
        {"excepted not registered", -1, 4},
    };
    // Several seeds are tried because some cases start at a random slot. With only one other enemy
    // registered, each start has to lead to it.
    for (const Case& c : cases)
        for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            Restart();
            // Seeded before the scene is built, so random draws made during set-up are repeatable
            // too.
            engine::Random::Seed(seed);
            Manager* manager = MakeManager();
            Entity* tank = Spawn(Tank());
            Entity* except = nullptr;
            Entity* other = nullptr;
            // Spawn takes the lowest free slot, so allies pad the gaps up to the higher of the two
            // wanted slots. For 10 and 12 they fill 1 to 9 and 11, and the slots above 12 stay
            // empty.
            for (int slot = 1; slot < 256; ++slot) {
                if (slot == c.exceptSlot) {
                    except = Spawn(Bug("Except"));
                } else if (slot == c.otherSlot) {
                    other = Spawn(Bug("Other"));
                } else if (slot < std::max(c.exceptSlot, c.otherSlot)) {
                    auto ally = Bug("Ally");
                    ally.faction = Faction::Military;
                    Spawn(ally);
                }
            }
            // Made without registering, so the query gets a real unit that has no slot to start
            // after.
            if (!except) except = MakeUnit(Bug("Except"));
            manager->CheckEnemy();
            EXPECT_EQ(manager->GetRandomTargetExceptFrom(tank, except), other);
        }
}

TEST_F(RegistryQueryTest, AnAbsentExceptedUnitFallsBackToTheRandomStart) {
    Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    Entity* enemy = Spawn(Bug("Pawn"));
    manager->CheckEnemy();
    EXPECT_EQ(manager->GetRandomTargetExceptFrom(tank, nullptr), enemy);
    // Forces the count to zero while Pawn is still registered: the search must not take a zero
    // count as proof that there is no target.
    manager->aliveEnemyCount = 0;
    EXPECT_EQ(manager->GetRandomTargetExceptFrom(tank, nullptr), enemy);
}

TEST_F(RegistryQueryTest, NearestMissileIsALiveUnclaimedOneAimedAtTheAskerByAnother) {
    struct Case {
        const char* what;
        std::function<void(Missile&, Entity& asker, Entity& launcher)> change;
        bool found;
    };
    const std::vector<Case> cases = {
        {"incoming", [](Missile&, Entity&, Entity&) {}, true},
        {"launched by the asker", [](Missile& mi, Entity& asker, Entity&) { mi.client = &asker; }, false},
        {"aimed at another unit", [](Missile& mi, Entity&, Entity& launcher) { mi.target = &launcher; },
         false},
        {"claimed by a turret", [](Missile& mi, Entity&, Entity&) { mi.isBeingLockedOn = true; }, false},
        {"spent", [](Missile& mi, Entity&, Entity&) { mi.isAlive = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Manager* manager = MakeManager();
        Entity* tank = Spawn(Tank());
        // Serves as the sender of both missiles and, in one case, as the other unit that Near is
        // aimed at.
        Entity* launcher = Spawn(Bug("Launcher", {50.f, 0.f, 0.f}));
        auto makeMissile = [&](const std::string& name, glm::vec3 at) {
            Missile* mi = AddObjectWith<Missile>(name);
            mi->GetNode().SetPosition(at);
            mi->t = &mi->GetNode();
            mi->client = launcher;
            mi->target = tank;
            mi->isAlive = true;
            // The result is ignored, since a missile that is already registered is refused as a
            // duplicate and keeps its slot.
            manager->AddMissile(mi);
            return mi;
        };
        // Made first, so Near can only win by distance. Far stays a valid answer in each case,
        // which shows that a disqualified Near is skipped and does not end the search.
        Missile* far = makeMissile("Far", {0.f, 0.f, 40.f});
        Missile* near = makeMissile("Near", {0.f, 0.f, 10.f});
        c.change(*near, *tank, *launcher);
        EXPECT_EQ(manager->GetNearMissile(tank), c.found ? near : far);
    }
}

} // namespace
