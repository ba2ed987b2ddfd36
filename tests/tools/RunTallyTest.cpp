#include <gtest/gtest.h>

#include "game/core/units/DamageSource.h"
#include "game/core/units/EntityClass.h"
#include "engine/core/World.h"
#include "tests/game/core/GameCoreFixture.h"
#include "tools/allocations/AllocationCounter.h"
#include "tools/bot/RunTally.h"
#include "engine/core/BlockRecycler.h"

using game::DamageSource;
using game::DamageSourceScope;
using game::Entity;
using game::EntityClass;

namespace {

class RunTallyTest : public test::GameCoreFixture {
protected:
    // A unit of a kind whose death hook starts the way every unit's does; its hit hook counts. Each
    // stands apart, out of the others' splash.
    Entity* Enemy(EntityClass kind, float hp = 50.f, bool hasSpots = false) {
        auto recipe = Bug(std::string(game::EntityClassName(kind)),
                        glm::vec3(20.f * static_cast<float>(++made), 0.f, 0.f));
        recipe.curHp = hp;
        if (hasSpots) recipe.spots = {{}};
        recipe.setup = [this, kind](Entity& e) {
            e.entityClass = kind;
            e.damagedEffect = [this](glm::vec3, glm::vec3, glm::vec3, bool) { ++hits; };
            e.onDieEnter = [unit = &e] { unit->OnDieInit(); };
        };
        return Spawn(recipe);
    }
    void Shoot(Entity* tank, Entity* target, DamageSource source, float damage = 100.f) {
        const DamageSourceScope scope(source);
        target->Damaged(tank, damage, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    }
    int hits = 0;
    int made = 0;
};

TEST_F(RunTallyTest, EachKillIsOwedToWhatEndedTheUnitAndEveryKindIsCountedAsItCameAndDied) {
    game::Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    manager->user = tank;
    Entity* shot = Enemy(EntityClass::Pawn);
    Entity* splashed = Enemy(EntityClass::Pawn, 50.f);
    Entity* spared = Enemy(EntityClass::Pawn);
    Entity* giant = Enemy(EntityClass::Titan, 500.f, true);
    Entity* elite = Enemy(EntityClass::Tyranopode, 500.f, true);
    Entity* bomber = Enemy(EntityClass::Scout);
    Entity* crushed = Enemy(EntityClass::Slug, 20.f, false);
    auto pirateSpec = Bug("Rock", glm::vec3(-100.f, 0.f, 0.f));
    pirateSpec.faction = game::Faction::Pirate;
    pirateSpec.setup = [](Entity& e) { e.entityClass = EntityClass::Asteroid; };
    Entity* rock = Spawn(pirateSpec);
    ASSERT_TRUE(giant->isInvincible && elite->isInvincible);

    bot::RunTally tally;
    tally.Look();
    EXPECT_EQ(tally.SeenLine(),
              "seen: Pawn 3/0, Scout 1/0, Slug 1/0, Titan 1/0, Asteroid 1/0, Tyranopode 1/0");

    Shoot(tank, shot, DamageSource::Gun);
    {
        const DamageSourceScope missiles(DamageSource::Missiles);
        tank->SplashDamage(splashed, 60.f, 1, splashed->CenterPosition(), true, nullptr);
    }
    // Worn down by the gun, the giant's own state machine ends it later, outside any hit.
    Shoot(tank, giant, DamageSource::Gun);
    giant->onDieEnter();
    // Shot at, then blown up by its own hand while still whole.
    Shoot(tank, bomber, DamageSource::Gun, 10.f);
    bomber->onDieEnter();
    {
        const DamageSourceScope strike(DamageSource::Strike);
        elite->onDieEnter();
    }
    // Caught in another unit's splash.
    rock->SplashDamage(crushed, 30.f, 5, crushed->CenterPosition(), true, nullptr);
    tally.Look();

    EXPECT_EQ(tally.SeenLine(),
              "seen: Pawn 3/2, Scout 1/1, Slug 1/1, Titan 1/1, Asteroid 1/0, Tyranopode 1/1");
    EXPECT_EQ(tally.KillsByLine(), "kills by: gun 2, missiles 1, strike 1, other 2");
    EXPECT_EQ(tally.Kills(), 6);
    EXPECT_GE(hits, 5) << "the units' own hit hooks still run";

    // A pooled unit that comes again is another arrival of its kind.
    shot->OnPoolInit();
    tally.Look();
    EXPECT_EQ(tally.Kinds().front().spawned, 4);

    // Handed back: the units' own hooks run as before and the tally hears nothing more.
    tally.Unhook();
    spared->onDieEnter();
    EXPECT_FALSE(spared->isAlive);
    tally.Look();
    EXPECT_EQ(tally.Kills(), 6);
}

TEST_F(RunTallyTest, AUnitInASlotAnotherHeldAtTheLastLookIsANewArrival) {
    game::Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    manager->user = tank;
    Entity* first = Enemy(EntityClass::Pawn);
    bot::RunTally tally;
    tally.Look();

    // It dies, and another kind takes its slot before the tally looks again.
    Shoot(tank, first, DamageSource::Gun);
    Entity* second = Enemy(EntityClass::Scout);
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: Pawn 1/1, Scout 1/0");

    // Taken out of the game without dying: no kill, and the next in that slot is counted anew.
    engine::World::Destroy(&second->GetObject());
    Entity* third = Enemy(EntityClass::Slug);
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: Pawn 1/1, Scout 1/0, Slug 1/0");

    Shoot(tank, third, DamageSource::Missiles);
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: Pawn 1/1, Scout 1/0, Slug 1/1");
    EXPECT_EQ(tally.KillsByLine(), "kills by: gun 1, missiles 1, strike 0, other 0");
}

TEST_F(RunTallyTest, WatchingUnitsComeDieAndComeAgainCostsNoHeapCall) {
    game::Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    manager->user = tank;
    std::vector<Entity*> units;
    for (int i = 0; i < 40; ++i)
        units.push_back(Enemy(i % 2 ? EntityClass::Pawn : EntityClass::Soldier));
    bot::RunTally tally;

    long before = allocations::Count();
    tally.Look();
    long during = allocations::Count() - before;
    for (int i = 0; i < 40; i += 2)
        Shoot(tank, units[static_cast<size_t>(i)], DamageSource::Gun);
    before = allocations::Count();
    tally.Look();
    during += allocations::Count() - before;
    for (int i = 0; i < 40; i += 4)
        units[static_cast<size_t>(i)]->OnPoolInit();
    for (int i = 1; i < 40; i += 4)
        engine::World::Destroy(&units[static_cast<size_t>(i)]->GetObject());
    Frames(1);
    before = allocations::Count();
    tally.Look();
    during += allocations::Count() - before;
    // The address map's nodes come from blocks of the tally's own, which the sanitizer build leaves
    // to the heap.
    if (engine::BlockRecycler::kIsRecycling) {
        EXPECT_EQ(during, 0);
    }

    EXPECT_EQ(tally.SeenLine(), "seen: Pawn 20/0, Soldier 30/20");
    EXPECT_EQ(tally.KillsByLine(), "kills by: gun 20, missiles 0, strike 0, other 0");
}

// Nothing in the slots changes between these looks: only the tank does. Units that were there all
// along are enemies from the moment there is a tank to be the enemy of.
TEST_F(RunTallyTest, UnitsAlreadyThereAreSeenOnceTheTankComes) {
    game::Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    Entity* pawn = Enemy(EntityClass::Pawn);
    Enemy(EntityClass::Scout);
    manager->user = nullptr;
    bot::RunTally tally;
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: none");
    manager->user = tank;
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: Pawn 1/0, Scout 1/0");
    Shoot(tank, pawn, DamageSource::Gun);
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: Pawn 1/1, Scout 1/0");
}

TEST_F(RunTallyTest, BeforeAnyEnemyCameNothingIsSeen) {
    bot::RunTally tally;
    tally.Look();
    EXPECT_EQ(tally.SeenLine(), "seen: none");
    EXPECT_EQ(tally.KillsByLine(), "kills by: gun 0, missiles 0, strike 0, other 0");
}

} // namespace
