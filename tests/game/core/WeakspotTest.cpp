/*
 * Checks how weak spots on a unit take damage, die and come back, and what that does to the unit
 * carrying them. Each test builds a giant with the spots it needs, then hits them through the
 * attacker's SplashDamage, the giant's DamageWeakspots or a spot's own Damage. State is read back
 * from hit points, colliders and the invincible flag. OnPoolInit stands for a new spawn and undoes
 * what earlier hits left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Object;
using engine::World;
using game::Entity;
using game::Manager;
using game::Weakspot;

namespace {

class WeakspotTest : public test::GameCoreFixture {
protected:
    // A creature with weak spots, each with a collider and a renderer of its own.
    static Entity* MakeGiant(std::vector<UnitRecipe::Spot> spots, glm::vec3 at = glm::vec3(0.f)) {
        auto recipe = Bug("Titan", at);
        recipe.spots = std::move(spots);
        recipe.setup = [](Entity& e) {
            e.GetObject().AddComponent<engine::SphereCollider>(4.f);
            // Each child is taken to be a weak spot, and the component is used below without a
            // null check, so a recipe run through here must not add other children.
            for (engine::Node* child : e.GetNode().Children()) {
                Object& spot = child->GetObject();
                spot.AddComponent<engine::SphereCollider>(0.5f);
                spot.GetComponent<Weakspot>()->render = spot.AddComponent<engine::MeshRenderer>();
            }
        };
        return MakeUnit(recipe);
    }
};

TEST_F(WeakspotTest, SplashReachesAWeakSpotWithinTheRadiusWidenedByItsSize) {
    struct Case {
        int radius;
        float distance;
        int size;
        bool reached;
    };
    // A spot is reached when distance² < radius² + size². The squares are added, not the lengths:
    // radius 2 and size 3 give 13, so 3.7 (13.69) misses although it is less than 2 + 3. The bound
    // itself misses too, as 5 against radius 5 shows.
    const Case cases[] = {
        {0, 3.f, 4, true},   // 9 < 0 + 16
        {0, 4.f, 4, false},  // 16 is not below 16
        {5, 4.9f, 0, true},  //
        {5, 5.f, 0, false},  //
        {2, 3.5f, 3, true},  // 12.25 < 4 + 9
        {2, 3.7f, 3, false}, // 13.69
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "radius " << c.radius << " at " << c.distance << " size " << c.size);
        Restart();
        MakeManager();
        Entity* tank = Spawn(Tank());
        Entity* giant = MakeGiant({{50.f, c.size, {c.distance, 0.f, 0.f}}}, {0.f, 0.f, 30.f});
        giant->OnPoolInit();
        const glm::vec3 spot = giant->weakSpot[0]->t->Position();
        // The blast is centred exactly the given distance to one side of the spot, so the case's
        // numbers go into the test unchanged.
        tank->SplashDamage(giant, 20.f, c.radius, spot - glm::vec3(c.distance, 0.f, 0.f), false, giant);
        EXPECT_EQ(giant->weakSpot[0]->hp, c.reached ? 30.f : 50.f);
    }
}

TEST_F(WeakspotTest, AWeakSpotDiesOnceAndThenOnlyGoesOnLosingHitPoints) {
    Entity* giant = MakeGiant({{50.f, 0, {}}});
    Weakspot* spot = giant->weakSpot[0].Get();
    int deaths = 0;
    const Weakspot::OnWeakspotDamagedEnter count = [&](Weakspot* dead) {
        EXPECT_EQ(dead, spot);
        ++deaths;
    };
    // Hit points run 50, 20, -10, -40. The callback fires on the hit that crosses zero, and the
    // third hit still subtracts but reports nothing.
    spot->Damage(count, 30.f);
    EXPECT_TRUE(spot->IsAlive());
    spot->Damage(count, 30.f);
    EXPECT_FALSE(spot->IsAlive());
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(spot->mainCollider->Enabled());
    EXPECT_FALSE(spot->render->Enabled());
    spot->Damage(count, 30.f);
    EXPECT_EQ(deaths, 1);
    EXPECT_FLOAT_EQ(spot->hp, -40.f);
}

TEST_F(WeakspotTest, TheUnitNotesTheTimeOfAWeakSpotsDeath) {
    Manager* manager = MakeManager();
    Entity* tank = Spawn(Tank());
    Entity* giant = MakeGiant({{10.f, 1, {}}, {10.f, 1, {0.f, 20.f, 0.f}}}, {0.f, 0.f, 30.f});
    giant->OnPoolInit();
    // Moves the clock to about 1.5 s, so that a damagedTime left at zero cannot pass for a
    // recorded death.
    Frames(90);
    // The first spot lies at the centre of the blast. The second is 20 above it, and 400 is far
    // over 2² + 1² = 5, so it survives.
    tank->SplashDamage(giant, 25.f, 2, giant->t->Position(), true, giant);
    EXPECT_FLOAT_EQ(giant->damagedTime, static_cast<float>(engine::Clock::Time()));
    EXPECT_FALSE(giant->weakSpot[0]->IsAlive());
    EXPECT_TRUE(giant->weakSpot[1]->IsAlive());
    EXPECT_TRUE(giant->HasWeakSpotAlive());
    // The end of the level stops body hits, not weak-spot hits.
    manager->hasEnded = true;
    tank->SplashDamage(giant, 25.f, 2, giant->weakSpot[1]->t->Position(), true, giant);
    EXPECT_FALSE(giant->HasWeakSpotAlive());
}

TEST_F(WeakspotTest, InvincibleWeakSpotsTakeNothingUntilTheNextSpawn) {
    Entity* giant = MakeGiant({{50.f, 0, {}}, {50.f, 0, {}}});
    giant->SetWeakspotInvincible(true);
    // Both spots sit at the giant's own position, so a single hit would destroy the two of them if
    // they were not invincible.
    giant->DamageWeakspots(glm::vec3(0.f), 500.f, 1.f);
    EXPECT_TRUE(giant->HasWeakSpotAlive());
    EXPECT_EQ(giant->weakSpot[0]->hp, 50.f);

    // The new spawn lifts the invincibility, and the identical hit now destroys both.
    giant->OnPoolInit();
    giant->DamageWeakspots(glm::vec3(0.f), 500.f, 1.f);
    EXPECT_FALSE(giant->HasWeakSpotAlive());
}

TEST_F(WeakspotTest, AUnitWithAllItsWeakSpotsGoneStaysInvincibleUntilItsOwnStateMachineEndsIt) {
    int deaths = 0;
    Entity* giant = MakeGiant({{50.f, 0, {}}});
    giant->onDieEnter = [&] { ++deaths; };
    giant->DamageWeakspots(glm::vec3(0.f), 500.f, 1.f);
    EXPECT_FALSE(giant->HasWeakSpotAlive());
    EXPECT_TRUE(giant->isInvincible);
    // Losing the last spot does not kill the unit but shuts it to body damage, so even 500 points
    // must not trigger the death callback.
    giant->Damaged(nullptr, 500.f, {}, {}, {}, true);
    EXPECT_EQ(deaths, 0);
}

TEST_F(WeakspotTest, ADestroyedWeakSpotStaysUnhittableWhenTheBodyComesBack) {
    Entity* giant = MakeGiant({{50.f, 0, {}}, {50.f, 0, {}}});
    Weakspot* dead = giant->weakSpot[0].Get();
    dead->Damage({}, 100.f);
    // Switching the body off and on again touches the spots' colliders as well, and must pass over
    // the dead one, or it could be hit again.
    giant->SetCollider(false);
    giant->SetCollider(true);
    EXPECT_FALSE(dead->mainCollider->Enabled());
    EXPECT_TRUE(giant->weakSpot[1]->mainCollider->Enabled());
    EXPECT_TRUE(giant->colliders[0]->Enabled());

    // A new spawn brings every weak spot back.
    giant->OnPoolInit();
    EXPECT_TRUE(dead->IsAlive());
    EXPECT_EQ(dead->hp, 50.f);
    EXPECT_TRUE(dead->mainCollider->Enabled());
}

TEST_F(WeakspotTest, AUnitWithoutWeakSpotsHasNoneAliveAndNoneToPick) {
    Entity* pawn = MakeUnit(Bug("Pawn"));
    EXPECT_FALSE(pawn->HasWeakSpotAlive());
    EXPECT_EQ(pawn->GetRandomWeakspot(), nullptr);
    // Having no weak spots is not the same as having lost them all: this unit stays open to body
    // damage.
    EXPECT_FALSE(pawn->isInvincible);

    Entity* giant = MakeGiant({{50.f, 0, {}}, {50.f, 0, {}}, {50.f, 0, {}}});
    // The pick is random, so it is repeated. Each result must be one of the three spots, but it is
    // not required that all three turn up.
    for (int i = 0; i < 20; ++i) {
        Weakspot* picked = giant->GetRandomWeakspot();
        EXPECT_TRUE(picked == giant->weakSpot[0].Get() || picked == giant->weakSpot[1].Get() ||
                    picked == giant->weakSpot[2].Get());
    }
}

} // namespace
