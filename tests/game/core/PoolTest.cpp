/*
 * Checks the object pools: how an instance is made, handed out, returned and reused. The main
 * fixture writes small templates, then asks the manager for the shared pool root, which holds a
 * pool per kind. Tests spawn from a kind, return instances through their PoolDeactivateIn
 * component or straight through Unspawn(), and step frames to let timers run. Two helper
 * components take part from inside the templates, one recording activations and one destroying its
 * object. A last fixture checks the pool data without these templates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/settings/Option.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolManager.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Object;
using engine::World;
using game::Manager;
using game::Pool;
using game::PoolDeactivateIn;
using game::PoolManager;
using game::TemplatePool;

namespace pooltest {

// Notes where its object stood each time it was switched on.
class PoolProbe : public engine::Component {
public:
    // The position is read at the moment of activation, so it shows whether the object was placed
    // before or after it was switched on.
    void OnActivate() override { activatedAt.push_back(GetNode().Position()); }
    std::vector<glm::vec3> activatedAt;
};
IRONHULL_REGISTER_COMPONENT(PoolProbe);

// Does away with its object as soon as it is switched on, as a unit refused by a full registry does.
class PoolRefuser : public engine::Component {
public:
    void OnActivate() override { World::Destroy(&GetObject()); }
};
IRONHULL_REGISTER_COMPONENT(PoolRefuser);

} // namespace pooltest

namespace {

class PoolTest : public test::GameCoreFixture {
protected:
    void SetUp() override {
        GameCoreFixture::SetUp();
        // The templates must be written before GetPool() is called below. "Not Made Yet" is not
        // among them, which gives the Pawn kind a record without a template.
        WriteTemplate("Pool", R"({
          "name": "Pool",
          "components": [ { "type": "PoolManager", "poolObject": [
            { "pool": "Debris", "dynamicObject": { "name": "Debris" } },
            { "pool": "ShellExplosion", "dynamicObject": { "name": "Explosion" } },
            { "pool": "Pawn", "dynamicObject": { "name": "Not Made Yet" } },
            { "pool": 45, "dynamicObject": { "name": "Refused" } }
          ] } ]
        })");
        WriteTemplate("Debris", R"({ "name": "Debris",
          "components": [ { "type": "PoolDeactivateIn" }, { "type": "PoolProbe" } ] })");
        WriteTemplate("Explosion", R"({ "name": "Explosion",
          "components": [
            { "type": "AudioSource", "clip": "Boom" },
            { "type": "PoolDeactivateIn", "second": 2, "aud": "#AudioSource",
              "child": [ { "go": "Flash", "second": 0.5 } ] } ],
          "children": [ { "name": "Flash" } ] })");
        WriteTemplate("Refused", R"({ "name": "Refused",
          "components": [ { "type": "PoolRefuser" }, { "type": "PoolDeactivateIn" } ] })");
        // Longer than the explosion's 2 s life, so silence after a return comes from the return
        // and not from the clip running out.
        engine::AudioClip::Define("Boom", 3.0);
        root = Manager::GetPool();
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use root
        // unchecked.
        ASSERT_NE(root, nullptr);
    }

    TemplatePool& Kind(Pool kind) { return root->Get(kind); }
    Object* Spawn(Pool kind, glm::vec3 at = glm::vec3(0.f)) {
        return Kind(kind).Spawn(at, engine::math::Identity());
    }
    // Goes through the component rather than the pool, so that the timers of the current life end
    // too. The object must carry a PoolDeactivateIn.
    static void Return(Object* o) { o->GetComponent<PoolDeactivateIn>()->Deactivate(); }

    PoolManager* root = nullptr;
};

TEST_F(PoolTest, ThePoolRootIsTheSharedPoolAndMakesNothingAheadOfDemand) {
    EXPECT_EQ(Manager::pool.Get(), root);
    EXPECT_EQ(Manager::GetPool(), root) << "made once";
    EXPECT_EQ(World::ObjectCount(), 1u);
    for (int i = 0; i < PoolManager::kCount; ++i)
        EXPECT_TRUE(root->inst[static_cast<size_t>(i)].available.empty());
}

TEST_F(PoolTest, AReturnedInstanceComesBackPlacedBeforeItIsSwitchedOn) {
    Object* first = Spawn(Pool::Debris, {1.f, 2.f, 3.f});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "Debris(Clone)");
    EXPECT_EQ(first->GetNode().Parent(), nullptr) << "units are found through their root object";
    Return(first);
    EXPECT_FALSE(first->ActiveSelf());

    Object* again = Spawn(Pool::Debris, {7.f, 0.f, 0.f});
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->ActiveInHierarchy());
    const auto& seen = again->GetComponent<pooltest::PoolProbe>()->activatedAt;
    ASSERT_EQ(seen.size(), 2u);
    // The first entry is from the first spawn. Had the object been switched on before it was
    // moved, this one would still read 1, 2, 3.
    EXPECT_EQ(seen[1], glm::vec3(7.f, 0.f, 0.f));
}

TEST_F(PoolTest, TheNewestReturnedComesOutFirstAndDestroyedOnesAreSkipped) {
    Object* a = Spawn(Pool::Debris);
    Object* b = Spawn(Pool::Debris);
    Object* c = Spawn(Pool::Debris);
    Return(a);
    Return(b);
    Return(c);
    // Free instances form a stack: returned as a, b, c, they come out as c, b, a.
    EXPECT_EQ(Spawn(Pool::Debris), c);
    EXPECT_EQ(Spawn(Pool::Debris), b);
    EXPECT_EQ(Spawn(Pool::Debris), a);

    Return(a);
    Return(b);
    World::Destroy(b);
    EXPECT_EQ(Spawn(Pool::Debris), a) << "the destroyed one on top is dropped";
    Object* fresh = Spawn(Pool::Debris);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, b);
    EXPECT_TRUE(Kind(Pool::Debris).available.empty());
}

TEST_F(PoolTest, ReturningAFreeInstanceAgainChangesNothing) {
    Object* a = Spawn(Pool::Debris);
    EXPECT_TRUE(Kind(Pool::Debris).Unspawn(a));
    // A second entry for the same object would let two callers be given it at once, so a repeated
    // return is refused and the count stays 1.
    EXPECT_FALSE(Kind(Pool::Debris).Unspawn(a));
    EXPECT_EQ(Kind(Pool::Debris).available.size(), 1u);
    EXPECT_FALSE(Kind(Pool::Debris).Unspawn(nullptr));
}

TEST_F(PoolTest, AnEarlyReturnCancelsTheTimedOneOfThatLife) {
    Object* boom = Spawn(Pool::ShellExplosion);
    // 60 frames are 1 s. The return at 1 s and 0.5 s of waiting put the second spawn at 1.5 s. The
    // old timer would have fired at 2 s and the new one is due at 3.5 s; the checks fall at 2.5 s
    // and 3.5 s.
    Frames(60);
    Return(boom);
    Frames(30);
    EXPECT_EQ(Spawn(Pool::ShellExplosion), boom);
    // The first life's return was due 2 s after its spawn, half a second into this one.
    Frames(60);
    EXPECT_TRUE(boom->ActiveSelf());
    Frames(60);
    EXPECT_FALSE(boom->ActiveSelf()) << "this life's own return, 2 s after its spawn";
    EXPECT_EQ(Kind(Pool::ShellExplosion).available.size(), 1u);
}

TEST_F(PoolTest, AnInstanceWithoutATimerStaysOutUntilItsCodeReturnsIt) {
    Object* a = Spawn(Pool::Debris);
    Frames(600);
    EXPECT_TRUE(a->ActiveSelf());
}

TEST_F(PoolTest, ChildrenSwitchedOffByTheirTimersAreOnAgainAtTheNextSpawn) {
    Object* boom = Spawn(Pool::ShellExplosion);
    Object* flash = &boom->GetNode().GetChild(0)->GetObject();
    // The switch-off is due at frame 30, so frames 29 and 31 are checked on either side of it.
    Frames(29);
    EXPECT_TRUE(flash->ActiveSelf());
    Frames(2);
    EXPECT_FALSE(flash->ActiveSelf()) << "off 0.5 s after the spawn";
    Return(boom);
    // The one free instance is boom itself, so flash still points to a child of the object just
    // spawned.
    Spawn(Pool::ShellExplosion);
    EXPECT_TRUE(flash->ActiveSelf());
}

TEST_F(PoolTest, TheSpawnSoundPlaysFromItsStartAtTheEffectsVolume) {
    Object* boom = Spawn(Pool::ShellExplosion);
    auto* aud = boom->GetComponent<engine::AudioSource>();
    EXPECT_TRUE(aud->IsPlaying());
    EXPECT_FLOAT_EQ(aud->volume, game::Option::AudVolumeSfBuffered());
    Return(boom);
    EXPECT_FALSE(aud->IsPlaying()) << "silent while free";
    Spawn(Pool::ShellExplosion);
    EXPECT_TRUE(aud->IsPlaying());
}

TEST_F(PoolTest, AKindWithoutATemplateGivesNothingAndSaysSoOnce) {
    EXPECT_EQ(Spawn(Pool::Pawn), nullptr) << "its record names a template that is not there";
    EXPECT_EQ(Spawn(Pool::Pawn), nullptr);
    EXPECT_EQ(Spawn(Pool::Kraken), nullptr) << "no record at all";
    // Three failed spawns leave two lines, since the repeated Pawn request is not logged again.
    EXPECT_EQ(GameLog(),
              (std::vector<std::string>{"No template for pool Pawn", "No template for pool Kraken"}));
}

TEST_F(PoolTest, AnInstanceItsOwnSetUpDidAwayWithIsNotHandedOut) {
    EXPECT_EQ(Spawn(Pool::SideWarningArrow), nullptr);
    Frames(1);
    EXPECT_EQ(World::ObjectCount(), 1u);
}

class PoolDataTest : public test::GameCoreFixture {};

TEST_F(PoolDataTest, ThePoolTemplateHasARecordForEveryKind) {
    PoolManager* root = Manager::GetPool();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < PoolManager::kCount; ++i) {
        const game::PoolTemplate* record = root->poolSorted[static_cast<size_t>(i)];
        ASSERT_NE(record, nullptr) << i;
        // poolSorted is indexed by kind, so a record's own kind must match its place.
        EXPECT_EQ(static_cast<int>(record->pool), i);
        EXPECT_EQ(record->dynamicObject.name, "Pool/" + std::string(game::PoolName(static_cast<Pool>(i))));
    }
    // With a record found for each kind above, an equal count rules out duplicates.
    EXPECT_EQ(root->poolObject.size(), static_cast<size_t>(PoolManager::kCount)) << "one record per kind";
    EXPECT_FALSE(root->missile.name.empty());
}

} // namespace
