/*
 * Checks the radar's scaling of world distances, the blips of registered units and the pulsing
 * rings. Units placed by the fixture register themselves, and their blips show up in the radar's
 * lists, while rings are requested through Manager::SetRadarCircle and found again in the
 * manager's slots. Blips ease towards their place over repeated updates, and a following ring
 * catches up only at the end of a pulse, so the tests run frames before they compare positions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "game/player/Radar.h"
#include "game/player/RadarCircle.h"
#include "tests/game/player/MissileFixture.h"

using engine::World;
using game::Manager;
using game::RadarCircle;

namespace {

class RadarTest : public test::MissileFixture {
protected:
    game::Radar* radar() const { return manager->radar.Get(); }
    // Skips empty slots, so the index in the result is not the slot number. The pointers are
    // plain; a test that waits for a ring to end wraps it in a Ref first.
    std::vector<RadarCircle*> Rings() const {
        std::vector<RadarCircle*> out;
        for (const engine::Ref<RadarCircle>& slot : manager->radarCircle)
            if (slot) out.push_back(slot.Get());
        return out;
    }
    // Requests a ring and then looks it up by its exact world position. The position therefore has
    // to be unique in the test: if a ring already stands there, that one is returned. Null means
    // that no ring has this position. Passing a unit also makes the ring follow it.
    RadarCircle* Ring(glm::vec4 color, glm::vec3 pos, int count, game::Entity* unit = nullptr) {
        Manager::SetRadarCircle(color, pos, 1.f, 2.5f, count, 0.5f, unit, unit != nullptr);
        for (RadarCircle* r : Rings())
            if (r->worldPos == pos) return r;
        return nullptr;
    }
};

TEST_F(RadarTest, WorldDistancesShrinkBySizeAboutTheRadarsCentre) {
    Level();
    game::Radar* r = radar();
    ASSERT_NE(r, nullptr);
    // Set here so the sum is plain: 500 units from the centre divided by 100 leaves 5 on the
    // radar.
    r->size = 100;
    const glm::vec3 centre = r->t->Position();
    const glm::vec3 p = r->ToIndicatePos(centre + glm::vec3(500.f, 0.f, 0.f));
    EXPECT_NEAR(p.x - centre.x, 5.f, 1e-3f);
    EXPECT_NEAR(p.y - centre.y, 0.f, 1e-3f);
    EXPECT_NEAR(p.z - centre.z, 0.f, 1e-3f);
}

TEST_F(RadarTest, EveryRegisteredUnitHasABlipThatEasesToItsPlaceAndGoesAtItsDeath) {
    Level();
    game::Radar* r = radar();
    game::Entity* unit = Enemy(tank()->t->Position() + glm::vec3(60.f, 0.f, 30.f));
    ASSERT_TRUE(unit->indicate);
    ASSERT_EQ(r->enemy.size(), 1u);
    engine::Node* blip = unit->indicate.Get();
    EXPECT_EQ(blip->Parent(), r->t.Get());
    // Made 100 units out on the camera's heading, and already a quarter of the way in after the
    // first ease of the unit's own set-up.
    const float out = glm::distance(blip->Position(), r->t->Position());
    EXPECT_GT(out, 60.f);
    EXPECT_LE(out, 100.f);
    // One update covers only part of the remaining way, so the blip is updated once a frame for
    // 120 frames before its place is compared.
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        unit->UpdateIndicate();
    }
    EXPECT_LT(glm::distance(blip->Position(), r->ToIndicatePos(unit->t->Position())), 0.05f);

    r->DeleteEnemy(&World::CreateObject("Stranger")->GetNode());
    EXPECT_EQ(r->enemy.size(), 1u) << "a blip not on the radar is ignored";
    unit->OnDieInit();
    // The three lists have to shrink together; an entry left in one of them would no longer match
    // the others.
    EXPECT_TRUE(r->enemy.empty() && r->render.empty() && r->pool.empty());
    EXPECT_FALSE(blip->GetObject().ActiveSelf()) << "back in its pool";
}

TEST_F(RadarTest, ThePermanentGreenRingPulsesForeverAndACountedRingEndsAfterItsPulses) {
    Level();
    // The level makes this ring by itself, before the test asks for any.
    ASSERT_EQ(Rings().size(), 1u);
    const engine::Ref<RadarCircle> permanent(Rings()[0]);
    EXPECT_EQ(permanent->mainColor, glm::vec4(0.8156863f, 0.98039216f, 0.33333334f, 1.f));
    const engine::Ref<RadarCircle> counted(Ring({0.f, 0.f, 1.f, 1.f}, {40.f, 0.f, 0.f}, 3));
    ASSERT_TRUE(counted);
    // The count goes up as pulses are completed: at 2 of 3 the ring must still be there, and the
    // next wait ends only when it is gone.
    World::RunUntil([&] { return counted->curSpreadCount == 2; }, 60 * 60);
    EXPECT_TRUE(counted);
    World::RunUntil([&] { return !counted; }, 60 * 60);
    EXPECT_FALSE(counted) << "gone at the end of its third pulse";
    // The permanent ring has been through at least as many pulses as the counted one and is still
    // alive.
    EXPECT_GE(permanent->curSpreadCount, 3);
    EXPECT_TRUE(permanent);
}

TEST_F(RadarTest, ARingThatFollowsNobodyStaysWithinTheRimAndOnlyPureRedSoundsTheAlarm) {
    Level();
    struct Case {
        glm::vec4 color;
        glm::vec3 pos;
        bool alarm;
    };
    // The first two positions lie thousands of units out, so they must be pulled in to the rim,
    // and the height of 300 must be flattened to 0. The second colour differs from pure red only
    // by an alpha of 0.99, which is enough to keep the alarm silent.
    for (const Case& c : {Case{{1.f, 0.f, 0.f, 1.f}, {9000.f, 300.f, -7000.f}, true},
                          Case{{1.f, 0.f, 0.f, 0.99f}, {-4000.f, 0.f, 20.f}, false},
                          Case{{0.f, 1.f, 0.f, 1.f}, {5.f, 0.f, 5.f}, false}}) {
        RadarCircle* ring = Ring(c.color, c.pos, 0);
        ASSERT_NE(ring, nullptr);
        const glm::vec3 local = ring->t->LocalPosition();
        EXPECT_LE(std::abs(local.x), RadarCircle::kRim);
        EXPECT_LE(std::abs(local.z), RadarCircle::kRim);
        EXPECT_EQ(local.y, 0.f);
        EXPECT_EQ(ring->alarm->IsPlaying(), c.alarm);
    }
    const size_t count = Rings().size();
    // The same position as the last case above, with other pulse settings: no second ring may
    // appear.
    Manager::SetRadarCircle({0.f, 1.f, 0.f, 1.f}, {5.f, 0.f, 5.f}, 1.f, 1.f, 0, 1.f, nullptr, false);
    EXPECT_EQ(Rings().size(), count) << "one ring a position";
}

TEST_F(RadarTest, ARingThatFollowsAUnitGoesWithItAtTheEndOfThePulseAfterItsDeath) {
    Level();
    game::Entity* unit = Enemy(tank()->t->Position() + glm::vec3(90.f, 0.f, 0.f));
    manager->SetNotableEnemyRadarCircle(unit);
    const engine::Ref<RadarCircle> ring(Ring({1.f, 0.f, 0.f, 1.f}, unit->t->Position(), 0, unit));
    ASSERT_TRUE(ring);
    unit->t->SetPosition(unit->t->Position() + glm::vec3(0.f, 0.f, 60.f));
    // The ring doesn't move in the middle of a pulse, so the test waits for the count to rise by
    // one before comparing places.
    const int pulses = ring->curSpreadCount;
    World::RunUntil([&] { return ring->curSpreadCount > pulses; }, 60 * 10);
    // The ring lies 0.07 below the point the radar gives for the unit, so that much is added back
    // first.
    EXPECT_LT(glm::distance(ring->t->Position() + glm::vec3(0.f, 0.07f, 0.f),
                            radar()->ToIndicatePos(unit->t->Position())),
              1e-3f)
        << "moved to its unit at the end of a pulse";
    unit->OnDieInit();
    // The death alone doesn't remove the ring; it finishes its current pulse.
    EXPECT_TRUE(ring);
    World::RunUntil([&] { return !ring; }, 60 * 10);
    EXPECT_FALSE(ring);
}

TEST_F(RadarTest, TheRadarCanBeHiddenAndStillTakesBlips) {
    Level();
    radar()->Set(false);
    EXPECT_FALSE(radar()->GetObject().ActiveSelf());
    Enemy(tank()->t->Position() + glm::vec3(60.f, 0.f, 0.f));
    // Hiding switches the radar's object off, but units keep registering, so the blips are there
    // when it is shown again.
    EXPECT_EQ(radar()->enemy.size(), 1u);
}

} // namespace
