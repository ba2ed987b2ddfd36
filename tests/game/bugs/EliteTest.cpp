/*
 * Puts elites straight into a state through their own On...Enter methods, steps the world and
 * reads the outcome from processBehavior, the strike's statics and the tank. The fixture hands
 * elites over as already grounded, so the tests of climbing and falling start that phase
 * themselves with onCrawlEnter. Time is counted in frames, 60 to a second, so a limit of 60 * 30
 * is half a minute. FramesUntil returns -1 when its limit runs out, which is why waits are checked
 * to be above 0. Body hits and weak spot damage take two separate routes through Entity, and the
 * tests choose between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/physics/Collider.h"
#include "game/bugs/Deinolithe.h"
#include "game/bugs/Karkinus.h"
#include "game/bugs/Kraken.h"
#include "game/bugs/Scorpid.h"
#include "game/bugs/Tuauk.h"
#include "game/bugs/Tyranopode.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/game/bugs/EliteFixture.h"

using engine::Clock;
using game::Entity;
using game::Manager;
using game::Pool;
using game::Satelite;

namespace {

class EliteTest : public test::EliteFixture {};

float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::length(Manager::Vector2D(a - b));
}

// ---- Climbing out ----

TEST_F(EliteTest, RisesSlowlyFromDeepBelowAndOnlyThenCountsAsOnTheGround) {
    struct Row {
        const char* kind;
        // A function and not an entity, so that each elite is made when its row comes up and the
        // two never share the spot below the ground.
        std::function<Entity*()> spawn;
        float top;
    };
    // 200 down is far enough that a climb at the wrong speed shows: the Karkinus has 193 to go and
    // needs about 33.0 s, the Scorpid 198 and about 33.8 s.
    const glm::vec3 below = hull()->t->Position() + ViewRight() * 60.f - glm::vec3(0.f, 200.f, 0.f);
    const Row rows[] = {
        {"Karkinus", [&] { return Elite<game::Karkinus>(Pool::Karkinus, below)->entity.Get(); }, -7.f},
        {"Scorpid", [&] { return Elite<game::Scorpid>(Pool::Scorpid, below)->entity.Get(); }, -2.f},
    };
    for (const Row& row : rows) {
        Entity* e = row.spawn();
        // This also takes back the isGrounded that the fixture set at the spawn, as the next line
        // checks.
        e->onCrawlEnter(below, engine::RayHit{}, below);
        EXPECT_FALSE(e->isGrounded) << row.kind;
        // 5.85 units a second from 200 below: about half a minute.
        const int frames = FramesUntil([&] { return e->isGrounded; }, 60 * 45);
        // If the creature never arrives, frames is -1 and the time turns negative, so the
        // comparison below fails as it should.
        const float seconds = static_cast<float>(frames) / 60.f;
        EXPECT_NEAR(seconds, (200.f + row.top) / 5.85f, 0.2f) << row.kind;
        // One frame of climbing is almost 0.1, so a tolerance of 0.001 shows that the height is
        // set to the top exactly and not just passed.
        EXPECT_NEAR(e->t->Position().y, row.top, 1e-3f) << row.kind;
        engine::World::Destroy(&e->GetObject());
    }
}

TEST_F(EliteTest, TheKarkinusLegJointsCanBeHurtOnlyWhileTheTankIsWithinItsRange) {
    game::Karkinus* k = EliteBeside<game::Karkinus>(Pool::Karkinus, 400.f);
    k->OnIdleEnter();
    Entity* e = k->entity.Get();
    game::Weakspot* joint = e->weakSpot[0].Get();
    const float full = joint->hp;
    // The range flag is not expected to be right at once. Both halves let 70 frames go by, a
    // little over a second, and then assert the flag before they rely on it.
    Frames(70);
    ASSERT_FALSE(e->isTargetInRange);
    // The blow lands on the joint's own position both times, so a miss cannot explain the
    // unchanged hp; what differs is the range.
    e->DamageWeakspots(joint->t->Position(), 50.f, 1.f);
    EXPECT_EQ(joint->hp, full) << "out of range: untouchable";

    // The creature is moved and the tank stays, which keeps the same joint with its full hp for
    // the second half.
    e->t->SetPosition(hull()->t->Position() + ViewRight() * 30.f);
    Frames(70);
    ASSERT_TRUE(e->isTargetInRange);
    e->DamageWeakspots(joint->t->Position(), 50.f, 1.f);
    EXPECT_EQ(joint->hp, full - 50.f);
}

TEST_F(EliteTest, AFixedPaceIsExactlyThatShareOfTheBaseSpeed) {
    game::Karkinus* k = EliteBeside<game::Karkinus>(Pool::Karkinus, 300.f);
    k->OnChaseEnter();
    EXPECT_FLOAT_EQ(k->entity->speed, 0.2f * k->originalSpeed);
    // A negative distance puts it on the other side of the tank, 600 away from the Karkinus.
    game::Deinolithe* d = EliteBeside<game::Deinolithe>(Pool::Deinolithe, -300.f);
    d->OnChaseEnter();
    EXPECT_FLOAT_EQ(d->entity->speed, 3.5f * d->originalSpeed);
    // A walk clip at the pace's share of its base speed.
    EXPECT_FLOAT_EQ(d->ani->Speed("dashing"), 3.5f);
}

// ---- Stunned and handed to the strike ----

TEST_F(EliteTest, FiveElitesAreStunnedWhenTheirLastWeakSpotGoesAndHandThemselvesToTheStrikeOnce) {
    // Chasing, it loses every weak spot; two frames later it stands stunned, alive, aimed at.
    auto stun = [this]<class Kind>(Pool pool, const char* kind) -> Kind* {
        // The lambda is a template because a state is a pointer to a member of the creature's own
        // class, so Groggy has to be looked up in each Kind.
        Kind* k = EliteBeside<Kind>(pool, 150.f);
        k->OnChaseEnter();
        DestroyWeakSpots(k->entity.Get());
        Frames(2);
        EXPECT_EQ(k->processBehavior, &Kind::Groggy) << kind;
        EXPECT_EQ(Satelite::target.Get(), k->entity.Get()) << kind;
        EXPECT_TRUE(k->entity->isAlive) << kind << ": stunned, not dead";
        return k;
    };
    // The kind cannot be deduced from the arguments, so it is given through operator() by name.
    game::Karkinus* karkinus = stun.operator()<game::Karkinus>(Pool::Karkinus, "Karkinus");
    stun.operator()<game::Kraken>(Pool::Kraken, "Kraken");
    stun.operator()<game::Tyranopode>(Pool::Tyranopode, "Tyranopode");
    stun.operator()<game::Deinolithe>(Pool::Deinolithe, "Deinolithe");
    game::Scorpid* scorpid = stun.operator()<game::Scorpid>(Pool::Scorpid, "Scorpid");
    // Entering the stunned state again hands nothing over again: the strike stays on the last one.
    karkinus->OnGroggyEnter();
    EXPECT_EQ(Satelite::target.Get(), scorpid->entity.Get());
    // Five first entries and one repeated one leave five, so the repeat added nothing to the list.
    EXPECT_EQ(Satelite::handedOver.size(), 5u);
}

TEST_F(EliteTest, TheLastWeakSpotLostInAnAttackStunsOnlyOnceTheClipHasEnded) {
    game::Kraken* k = EliteBeside<game::Kraken>(Pool::Kraken, 20.f);
    Entity* e = k->entity.Get();
    // Facing the tank, in range: it attacks.
    e->LookAt(hull());
    // Time for the range flag to be set before the chase starts; the Kraken is already turned to
    // the tank 20 away, so no walk is needed.
    Frames(70);
    k->OnChaseEnter();
    ASSERT_GT(FramesUntil([&] { return k->processBehavior == &game::Kraken::Attack; }, 120), 0);
    // All weak spots go in the middle of the attack. The same loss during a chase stuns within two
    // frames, so the wait that follows belongs to the attack.
    DestroyWeakSpots(e);
    Frames(1);
    EXPECT_EQ(k->processBehavior, &game::Kraken::Attack) << "the clip plays on";
    EXPECT_GT(FramesUntil([&] { return k->processBehavior == &game::Kraken::Groggy; }, 60 * 8), 0);
}

TEST_F(EliteTest, AStunnedEliteStillHurtsTheTankOnContactEveryFrame) {
    game::Karkinus* k = EliteBeside<game::Karkinus>(Pool::Karkinus, 4.f);
    // Entered directly, with its weak spots whole, so the contact damage is measured on the
    // stunned state alone.
    k->OnGroggyEnter();
    const float before = hull()->curHp;
    Frames(10);
    // Ten frames mean ten full blows with no pause between them, each reduced by the tank's
    // defence in percent. A damage of 2 against a defence of 25 would take 1.5 a frame and 15 in
    // all.
    EXPECT_NEAR(before - hull()->curHp, 10.f * k->entity->damage * (1.f - hull()->defence / 100.f), 1e-3f);
}

TEST_F(EliteTest, TheTuaukDiesByItselfWithoutAnyStrikeAndStopsBreeding) {
    game::Tuauk* t = EliteBeside<game::Tuauk>(Pool::Tuauk, 100.f);
    t->OnChaseEnter();
    Entity* e = t->entity.Get();
    DestroyWeakSpots(e);
    Frames(2);
    EXPECT_FALSE(e->isAlive);
    EXPECT_EQ(t->processBehavior, &game::Tuauk::Die);
    // What sets it apart from the five above: it goes straight to Die and the strike never gets a
    // target.
    EXPECT_EQ(Satelite::target.Get(), nullptr);
    EXPECT_TRUE(e->GetObject().ActiveSelf()) << "the body stays on the field";
}

// ---- The Tyranopode ----

TEST_F(EliteTest, TheTyranopodeHoldsTheSalvosUntilHitThenChargesToWhereTheShotCameFrom) {
    game::Tyranopode* t = EliteBeside<game::Tyranopode>(Pool::Tyranopode, 120.f);
    Entity* e = t->entity.Get();
    EXPECT_TRUE(tank()->stopMissile) << "from its activation on";
    t->OnIdleEnter();
    // Without a hit it stays idle, so the chase below can be put down to the shot.
    Frames(5);
    EXPECT_EQ(t->processBehavior, &game::Tyranopode::Idle);

    // The origin lies 60 beyond the creature and 180 from the tank. Running there leads away from
    // the tank, so an arrival cannot be mistaken for a charge at the tank itself.
    const glm::vec3 from = e->t->Position() + ViewRight() * 60.f;
    // The hit releases the salvos at once, before a frame has passed; the change to Chase is
    // checked a frame later.
    Hit(e, from);
    EXPECT_FALSE(tank()->stopMissile);
    Frames(1);
    EXPECT_EQ(t->processBehavior, &game::Tyranopode::Chase);
    ASSERT_GT(FramesUntil([&] { return t->processBehavior == &game::Tyranopode::Attack; }, 60 * 30), 0);
    EXPECT_LT(glm::distance(e->CenterPosition(), from), e->range);
    EXPECT_TRUE(tank()->stopMissile) << "arrived: the salvos hold again";

    // A splash hit has no origin of its own: it counts as coming from the tank, not from the middle of
    // the world.
    t->OnIdleEnter();
    Hit(e, glm::vec3(0.f));
    EXPECT_EQ(t->hitOrigin, hull()->t->Position());

    // Death has to release the salvos too, or a tank that outlives the creature would keep holding
    // them.
    t->OnDieEnter();
    EXPECT_FALSE(tank()->stopMissile);
}

// ---- The Tuauk ----

TEST_F(EliteTest, TheTuaukDodgesEveryHitOnTheGroundButNotWhileClimbing) {
    game::Tuauk* t = EliteBeside<game::Tuauk>(Pool::Tuauk, 80.f);
    Entity* e = t->entity.Get();
    t->OnChaseEnter();
    // The dodge is decided inside the hit, so the state is read without stepping a frame.
    Hit(e);
    EXPECT_EQ(t->processBehavior, &game::Tuauk::Hesitate);
    // The angle is drawn from 95 up to but not including 165.
    EXPECT_GE(t->hesitateAngle, 95);
    EXPECT_LT(t->hesitateAngle, 165);

    const glm::vec3 below = e->t->Position() - glm::vec3(0.f, 200.f, 0.f);
    e->t->SetPosition(below);
    // Starting the climb puts it back into Crawl, and the same hit that made it dodge a moment ago
    // now leaves that state alone.
    e->onCrawlEnter(below, engine::RayHit{}, below);
    Hit(e);
    EXPECT_EQ(t->processBehavior, &game::Tuauk::Crawl);
}

// ---- The Deinolithe ----

TEST_F(EliteTest, TheDeinolitheFallsFromTheSkyFarFromTheTankAndLocksOnBeforeItCharges) {
    const glm::vec3 hole = hull()->t->Position() + ViewRight() * 70.f;
    // It starts 1200 above the hole and not below it: this kind comes down from the sky.
    game::Deinolithe* d = Elite<game::Deinolithe>(Pool::Deinolithe, hole + glm::vec3(0.f, 1200.f, 0.f));
    Entity* e = d->entity.Get();
    e->onCrawlEnter(hole, engine::RayHit{}, hole);
    EXPECT_FALSE(e->isGrounded);
    const int frames = FramesUntil([&] { return e->isGrounded; }, 120);
    ASSERT_GT(frames, 0);
    // Half a second is 30 frames, with one more allowed for the frame in which the landing is
    // noticed.
    EXPECT_LE(frames, 31) << "about half a second";
    EXPECT_EQ(d->processBehavior, &game::Deinolithe::Chase);
    // On the line towards a point 2500 from the tank, where it crosses the ground: 1200 units of drop
    // over about 2500 of run.
    EXPECT_NEAR(Flat(e->t->Position(), hull()->t->Position()), 2500.f, 250.f);
    // Normalising a direction of length zero gives NaN, which would spread into the rotation and
    // from there into each later heading.
    EXPECT_FALSE(std::isnan(e->t->Rotation().w));

    ASSERT_GT(FramesUntil([&] { return d->hasLockedOn; }, 60 * 30), 0);
    const glm::vec3 heading = e->t->Forward();
    Frames(30);
    // A dot product of 0.9999 is a turn of about 0.8 degrees, so half a second of steering towards
    // the tank would show.
    EXPECT_GT(glm::dot(heading, e->t->Forward()), 0.9999f) << "locked on, it runs straight";
}

// ---- The Scorpid ----

TEST_F(EliteTest, TheScorpidBurrowsOnTheHitThatTakesItsHiddenCountBelowZero) {
    game::Scorpid* s = EliteBeside<game::Scorpid>(Pool::Scorpid, 60.f);
    Entity* e = s->entity.Get();
    // Set by hand, so that hits wear the hidden count down from the start.
    s->canTakeFakeDamage = true;
    s->OnIdleEnter();
    const float d = hull()->damage;
    // Each hit takes the tank's damage off 125, and zero is not yet below zero. With a damage of
    // 20 six hits leave 5 and the seventh burrows; with 25 the fifth leaves exactly 0 and the
    // sixth burrows.
    const int burrowsOn = static_cast<int>(std::floor(125.f / d)) + 1;
    for (int i = 1; i < burrowsOn; ++i) {
        // The hit itself carries 1. If that were taken off the count, over a hundred hits would be
        // needed, so this also shows that the tank's own damage is used.
        Hit(e, glm::vec3(0.f), 1.f);
        EXPECT_NE(s->processBehavior, &game::Scorpid::HideMove) << "hit " << i;
    }
    Hit(e, glm::vec3(0.f), 1.f);
    EXPECT_EQ(s->processBehavior, &game::Scorpid::HideMove);
    // The count is refilled as it burrows, ready for the next time.
    EXPECT_EQ(s->fakeHp, 125.f);
    Hit(e);
    EXPECT_EQ(s->fakeHp, 125.f) << "hits while it burrows count for nothing";

    // Once under, nothing can hit it.
    ASSERT_GT(FramesUntil([&] { return s->hasHidden; }, 60 * 5), 0);
    for (const engine::Ref<engine::Collider>& c : e->colliders)
        EXPECT_FALSE(c->Enabled());
}

TEST_F(EliteTest, ABurrowedScorpidAlwaysComesUpAndItsDeadWeakSpotStaysUnhittable) {
    game::Scorpid* s = EliteBeside<game::Scorpid>(Pool::Scorpid, 60.f);
    Entity* e = s->entity.Get();
    // With one weak spot dead, a hidden creature that cannot reach its point, then comes up.
    game::Weakspot* dead = e->weakSpot[0].Get();
    // Killed before the burrowing, because surfacing enables colliders again and must leave this
    // one off.
    e->DamageWeakspots(dead->t->Position(), 1e6f, 0.1f);
    ASSERT_FALSE(dead->IsAlive());
    s->OnHideMoveEnter();
    // Its point keeps the height of the moment: raised far above the ground, within 20 on the flat is
    // still arrival.
    s->randomTargetPoint = e->t->Position() + glm::vec3(5.f, 60.f, 0.f);
    ASSERT_GT(FramesUntil([&] { return s->processBehavior == &game::Scorpid::Getout; }, 60 * 5), 0);

    s->OnHideMoveEnter();
    // With both speeds at zero it cannot get any nearer to its point, so what brings it up here is
    // time and not arrival.
    e->speed = 0.f;
    s->originalSpeed = 0.f;
    const int frames = FramesUntil([&] { return s->processBehavior == &game::Scorpid::Getout; }, 60 * 60);
    ASSERT_GT(frames, 0) << "stuck underground for good";
    // It has to give up after about 30 seconds; the extra second is slack.
    EXPECT_LE(frames, 60 * 31);
    EXPECT_FALSE(dead->mainCollider->Enabled());
    // The creature's own collider is back, so the dead weak spot is off for its own reason and not
    // because the whole creature is still hidden.
    EXPECT_TRUE(e->colliders.front()->Enabled());
}

TEST_F(EliteTest, AStunnedScorpidNeverBurrows) {
    game::Scorpid* s = EliteBeside<game::Scorpid>(Pool::Scorpid, 60.f);
    Entity* e = s->entity.Get();
    s->canTakeFakeDamage = true;
    s->OnGroggyEnter();
    for (int i = 0; i < 10; ++i)
        Hit(e);
    // The count did run below zero, which would send it burrowing from another state. Without this
    // check, staying put could just mean too few hits.
    EXPECT_LT(s->fakeHp, 0.f);
    EXPECT_EQ(s->processBehavior, &game::Scorpid::Groggy);
}

// ---- Registry refusal ----

TEST_F(EliteTest, ARefusedEliteSetsNothingUp) {
    std::vector<Entity*> fillers;
    // Fills the registry to its limit, whatever the scene already holds.
    while (manager->CanAddEntity())
        fillers.push_back(Enemy(hull()->t->Position() + glm::vec3(0.f, 0.f, 500.f)));
    // Cleared first, so that a true afterwards could come from this spawn alone.
    tank()->stopMissile = false;
    engine::Object* o = Manager::GetPool()->Get(Pool::Tyranopode).Spawn(glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(o, nullptr);
    EXPECT_FALSE(tank()->stopMissile) << "a Tyranopode that never lives holds no salvo back";
}

} // namespace
