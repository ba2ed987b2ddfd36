/*
 * Checks the artillery beetle from its spawn size and its choice to fire, through flinching and
 * deploying, to the flight and burst of its shell. The tests place creatures through the fixture,
 * step frames and read public state such as processBehavior, entity fields and the tank's health.
 * Tests of the shell alone skip the beetle's own firing: they take a shell from the pool and call
 * Init on it directly. Shells and previews are found by scanning the world's objects, so those
 * counts hold for the moment of the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Clock.h"
#include "engine/core/World.h"
#include "engine/render/TrailRenderer.h"
#include "game/bugs/Scarab.h"
#include "game/bugs/ScarabShell.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "tests/game/bugs/CreatureFixture.h"

using game::Entity;
using game::Manager;
using game::Pool;

// The artillery beetle, its shell and the shell's preview.
namespace {

class ScarabTest : public test::CreatureFixture {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        Scene();
    }
    // A shell that has burst stays active until it returns to its pool, so both the active and the
    // alive checks are needed to count only those in flight.
    static std::vector<game::ScarabShell*> FlyingShells() {
        std::vector<game::ScarabShell*> out;
        for (engine::Object* o : engine::World::AllObjects())
            if (auto* s = o->GetComponent<game::ScarabShell>(); s && o->ActiveInHierarchy() && s->entity->isAlive)
                out.push_back(s);
        return out;
    }
    // Inactive previews count too; only destroyed ones are skipped.
    static int Previews() {
        int n = 0;
        for (engine::Object* o : engine::World::AllObjects())
            if (o->GetComponent<game::ShellTrajectory>() && !o->IsDestroyed()) ++n;
        return n;
    }
    // A shell taken from its pool at `at`, fired by `scarab`.
    static game::ScarabShell* Fire(game::Scarab* scarab, glm::vec3 at) {
        // glm takes w first, so this is the identity rotation.
        engine::Object* o = Manager::GetPool()->Get(Pool::ScarabShell).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
        auto* shell = o->GetComponent<game::ScarabShell>();
        // Init comes after Spawn, when the shell already stands at the launch point. Callers read
        // trajectory and ballisticVel straight after it, with no frame in between.
        shell->Init(scarab ? scarab->entity.Get() : nullptr);
        return shell;
    }
};

// Where the target stands, flat, from a scarab at the origin facing +z.
struct FlagCase {
    const char* name;
    float distance;
    // Measured from +z towards +x, so 90 would put the tank at +x.
    float degrees;
    bool isClear;
};

class ScarabFlagTest : public ScarabTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ScarabFlagTest, FiresOnlyBeyondItsRangeAndStraightAhead) {
    const FlagCase& c = GetParam();
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 0.f});
    const float a = glm::radians(c.degrees);
    // For 150.1 at 7.9 degrees this gives about x 20.6 and z 148.7. The height of 3 must not count
    // towards the distance.
    tank->t->SetPosition({c.distance * std::sin(a), 3.f, c.distance * std::cos(a)});
    EXPECT_EQ(scarab->IsGroundZeroClear(), c.isClear);
}

INSTANTIATE_TEST_SUITE_P(Scarab, ScarabFlagTest,
                         ::testing::Values(FlagCase{"AtExactlyItsRange", 150.f, 0.f, false},
                                           FlagCase{"JustBeyondAndNearlyAhead", 150.1f, 7.9f, true},
                                           FlagCase{"JustBeyondAtEightDegrees", 150.1f, 8.05f, false},
                                           FlagCase{"Near", 60.f, 0.f, false},
                                           FlagCase{"FarBehind", 400.f, 180.f, false}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

TEST_F(ScarabTest, ItsSizeComesFromItsBaseEverySpawnAndNeverAccumulates) {
    game::Scarab* scarab = SpawnCreature<game::Scarab>(Pool::Scarab, {0.f, 0.f, 40.f});
    // The reference for all five lives, read once so that a drifting scale can't move it along.
    const glm::vec3 base = scarab->originalScale;
    for (int life = 0; life < 5; ++life) {
        // If each spawn scaled the previous result, five lives could reach 1.45^5, about 6.4 times
        // the base. Taken from the base, the ratio stays between 1 and 1.45.
        const float r = scarab->t->LocalScale().x / base.x;
        EXPECT_GE(r, 1.f - 1e-5f);
        EXPECT_LE(r, 1.45f + 1e-5f);
        // The range must not grow with the size.
        EXPECT_NEAR(scarab->entity->range, scarab->originalRange, 1e-4f);
        Hit(scarab->entity.Get(), 1e6f);
        scarab->pool->Deactivate();
        // The pool must hand back the same object, or the loop would no longer be testing reuse.
        ASSERT_EQ(SpawnCreature<game::Scarab>(Pool::Scarab, {0.f, 0.f, 40.f}), scarab);
    }
}

// Where a heavy hit lands, degrees clockwise from its heading, and the clip it flinches with.
struct FlinchCase {
    const char* name;
    float degrees;
    const char* clip;
};

class ScarabFlinchTest : public ScarabTest, public ::testing::WithParamInterface<FlinchCase> {};

TEST_P(ScarabFlinchTest, FlinchesTowardsAHeavyHit) {
    const FlinchCase& c = GetParam();
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 0.f});
    // Enters Idle by hand, so the flinch starts from a known state without waiting for frames.
    scarab->OnIdleEnter();
    const glm::vec3 center = scarab->entity->CenterPosition();
    const float a = glm::radians(c.degrees);
    // The hit point lies 5 units from the centre on the flat: 90 degrees gives an offset of (5, 0,
    // 0), -90 gives (-5, 0, 0). The true makes the hit heavy.
    Hit(scarab->entity.Get(), 1.f, true, center + glm::vec3(std::sin(a), 0.f, std::cos(a)) * 5.f);
    EXPECT_EQ(scarab->processBehavior, &game::Scarab::Damage);
    EXPECT_TRUE(scarab->ani->IsPlaying(c.clip));
}

// Exactly 45 degrees still counts as the front, and a hit from behind plays the front clip as
// well, so the side clips are left to the flanks.
INSTANTIATE_TEST_SUITE_P(Scarab, ScarabFlinchTest,
                         ::testing::Values(FlinchCase{"Ahead", 0.f, "HitFront"},
                                           FlinchCase{"ExactlyFortyFiveRight", 45.f, "HitFront"},
                                           FlinchCase{"Right", 90.f, "HitRight"},
                                           FlinchCase{"Left", -90.f, "HitLeft"},
                                           FlinchCase{"Behind", 180.f, "HitFront"}),
                         [](const ::testing::TestParamInfo<FlinchCase>& info) { return std::string(info.param.name); });

TEST_F(ScarabTest, ALightHitNeverMakesItFlinchNorAnyHitWhileDeployed) {
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 0.f});
    scarab->OnIdleEnter();
    Hit(scarab->entity.Get(), 1.f, false);
    EXPECT_EQ(scarab->processBehavior, &game::Scarab::Idle);
    // From here the beetle is deploying, and even a heavy hit must leave its state alone.
    scarab->OnGetReadyEnter();
    Hit(scarab->entity.Get(), 1.f, true);
    EXPECT_EQ(scarab->processBehavior, &game::Scarab::GetReady);
}

TEST_F(ScarabTest, ANearTankMakesItBackAwayAndAFarOneAheadMakesItDeployAndFireOneShell) {
    // 60 units is inside the range of 150, so it can't deploy yet and has to back off first.
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 60.f});
    // Facing the tank from the start, so the angle condition can hold once the distance does.
    scarab->t->LookAt({0.f, 0.f, 0.f});
    scarab->OnIdleEnter();
    ASSERT_GT(FramesUntil([&] { return scarab->processBehavior == &game::Scarab::MoveBack; }, 60), 0);
    EXPECT_TRUE(scarab->entity->isBackward);
    // It backs off the tank, facing it, until the tank is far enough and ahead.
    ASSERT_GT(FramesUntil([&] { return scarab->processBehavior == &game::Scarab::GetReady; }, 60 * 60), 0);
    EXPECT_TRUE(scarab->isSieged);
    EXPECT_GT(glm::length(Manager::Vector2D(scarab->t->Position())), 150.f);
    ASSERT_GT(FramesUntil([&] { return !FlyingShells().empty(); }, 60 * 10), 0);
    EXPECT_EQ(FlyingShells().size(), 1u);
    EXPECT_EQ(Previews(), 1);
    ASSERT_GT(FramesUntil([&] { return scarab->processBehavior == &game::Scarab::GetOut; }, 60 * 5), 0);
    // By now the shell may have burst, and then it no longer counts as flying but the tank has
    // lost health. Either way the sum is one; a second shell in the air would break it.
    EXPECT_EQ(FlyingShells().size() + (tank->curHp < 100.f ? 1u : 0u), 1u);
}

TEST_F(ScarabTest, AShellFliesItsArcBehindItsPreviewAndBurstsNearTheTankWithSplash) {
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 100.f});
    game::ScarabShell* shell = Fire(scarab, {0.f, 3.f, 100.f});
    game::ShellTrajectory* preview = shell->trajectory.Get();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->render->Enabled());
    // The aim point lies within a tenth of the distance of the tank.
    bool hasLandedFirst = false;
    const int frames = FramesUntil([&] {
        // The reference is tested first because the preview can be destroyed during the flight.
        if (shell->trajectory && shell->trajectory->processBehavior == &game::ShellTrajectory::Die &&
            shell->entity->isAlive)
            hasLandedFirst = true;
        return !shell->entity->isAlive;
    }, 60 * 20);
    ASSERT_GT(frames, 0);
    EXPECT_TRUE(hasLandedFirst);
    // A tenth of the 100 units is an aim error of up to 10; the other 2 allow for where the burst
    // happens along the arc.
    EXPECT_LT(glm::length(Manager::Vector2D(shell->t->Position())), 12.f);
    EXPECT_EQ(Previews(), 0);
    // Within the splash radius of the burst the tank takes the shell's full damage.
    if (glm::length(Manager::Vector2D(shell->t->Position())) < shell->entity->range - 2.5f) {
        EXPECT_NEAR(100.f - tank->curHp, shell->entity->damage, 1e-3f);
    }
}

TEST_F(ScarabTest, AShellWithNowhereToGoDropsFromTheMuzzleAndBursts) {
    // A shell that flew once and is back in its pool...
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 100.f});
    game::ScarabShell* first = Fire(scarab, {0.f, 3.f, 100.f});
    Hit(first->entity.Get(), 1e3f);
    // Eleven seconds, one more than a burst shell takes to return to its pool.
    Frames(60 * 11);
    ASSERT_FALSE(first->GetObject().ActiveInHierarchy());
    // ...fired again with no target keeps nothing of its last flight: it falls where it was fired.
    scarab->entity->SetTarget(nullptr);
    game::ScarabShell* shell = Fire(scarab, {0.f, 3.f, 100.f});
    // Only the same object could carry over a velocity from its earlier flight.
    ASSERT_EQ(shell, first);
    EXPECT_EQ(shell->ballisticVel, glm::vec3(0.f));
    ASSERT_GT(FramesUntil([&] { return !shell->entity->isAlive; }, 60 * 5), 0);
    // With no sideways velocity z stays at 100, which also keeps the burst too far from the tank
    // to hurt it.
    EXPECT_NEAR(shell->t->Position().z, 100.f, 1e-3f);
    EXPECT_EQ(tank->curHp, 100.f);
}

TEST_F(ScarabTest, AShellAimedFarBelowItsMuzzleStillBursts) {
    // An aim point far below the launch has no real lob at 35 degrees.
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 10.f});
    game::ScarabShell* shell = Fire(scarab, {0.f, 200.f, 10.f});
    // A NaN makes every ordered comparison false, so a height check on such a position could never
    // end the flight.
    EXPECT_FALSE(std::isnan(shell->ballisticVel.x) || std::isnan(shell->ballisticVel.y));
    ASSERT_GT(FramesUntil([&] { return !shell->entity->isAlive; }, 60 * 20), 0);
    EXPECT_FALSE(std::isnan(shell->t->Position().y));
}

TEST_F(ScarabTest, AShellWhoseScarabIsGoneBurstsHurtingNobody) {
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 100.f});
    game::ScarabShell* shell = Fire(scarab, {0.f, 3.f, 100.f});
    // Destroyed after Init, so the shell is already aimed near the tank and has to finish its
    // flight without an owner.
    engine::World::Destroy(&scarab->GetObject());
    ASSERT_GT(FramesUntil([&] { return !shell->entity->isAlive; }, 60 * 20), 0);
    EXPECT_EQ(tank->curHp, 100.f);
}

TEST_F(ScarabTest, AShellShotDownBurstsWhereItIsAndTakesItsPreviewWithIt) {
    game::Scarab* scarab = Grounded<game::Scarab>(Pool::Scarab, {0.f, 0.f, 100.f});
    game::ScarabShell* shell = Fire(scarab, {0.f, 3.f, 100.f});
    // Half a second into the flight, with the shell still in the air.
    Frames(30);
    const glm::vec3 at = shell->t->Position();
    Hit(shell->entity.Get(), 1e3f);
    EXPECT_EQ(shell->processBehavior, &game::ScarabShell::Die);
    // Compared exactly, with no frame since the hit: the hit itself must switch the shell to Die
    // and stop it there.
    EXPECT_EQ(shell->t->Position(), at);
    // The preview gets one frame to notice that its shell is gone.
    Frames(1);
    EXPECT_EQ(Previews(), 0);
    EXPECT_EQ(tank->curHp, 100.f);
    // Ten seconds later it is back in its pool.
    engine::Object& o = shell->GetObject();
    Frames(60 * 11);
    EXPECT_FALSE(o.ActiveInHierarchy());
}

} // namespace
