/*
 * Starts the player's tank in a level and checks how its hull answers to lost hit points: the
 * spoken call-outs, the panel colours, the wreck with its game-over screen, and how much of the
 * view the wreck's fire covers. One test covers the sound of a bite. The tests write the hit
 * points or deal damage, step frames, and then read the tank, the canvases or the list of voices.
 * Tests that loop over cases call Restart before each StartLevel, so one case's voices and wreck
 * do not leak into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/platform/Screen.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasRetry.h"
#include "tests/game/player/TankFixture.h"

using engine::Audio;
using engine::Clock;
using engine::World;
using game::Manager;

namespace {

class TankHullTest : public test::TankFixture {
protected:
    // Counts the voices instead of stopping at the first, so a call-out said twice gives 2 and
    // fails a check that expects 1.
    static int Said(const std::string& clip) {
        int n = 0;
        for (const Audio::VoiceInfo& v : Audio::Voices())
            if (v.clip == clip) ++n;
        return n;
    }
    static constexpr const char* k70 = "Operator/Hull 70 Percent Intact";
    static constexpr const char* k35 = "Operator/Hull 35 Percent Intact";
    // A missing screen or an empty entity reference counts as not up, so a check for false also
    // passes when the canvas was never made.
    template <class Screen> static bool IsUp(const Screen* screen) {
        const game::CanvasEntity* e = screen ? screen->entity.Get() : nullptr;
        return e && e->flag;
    }
    // The share of the view (0..1) that the particles of the systems under `under` cover, each drawn
    // as the square its size gives at its distance, on a grid of 128 x 72 cells.
    static float ParticleCoverage(const engine::Camera& camera, const engine::Node& under) {
        // A cell is only ever marked, so particles that overlap count once. The result is the
        // marked cells over 128 x 72 = 9216.
        constexpr int kColumns = 128, kRows = 72;
        std::vector<bool> covered(kColumns * kRows, false);
        const float width = static_cast<float>(engine::Screen::Width());
        const float height = static_cast<float>(engine::Screen::Height());
        // Pixels spanned by one world unit at distance 1. With a height of 720 and a 60 degree
        // field of view this is 360 / 0.577, about 624, so a particle one unit wide is about 62
        // pixels wide at distance 10.
        const float pixelsPerUnitAtOne = height / 2.f / std::tan(glm::radians(camera.fieldOfView) / 2.f);
        for (engine::Object* o : World::AllObjects()) {
            const auto* system = o->GetComponent<engine::ParticleSystem>();
            if (!system || !o->ActiveInHierarchy() || !o->GetNode().IsChildOf(&under)) continue;
            const glm::mat4 toWorld = system->GetNode().LocalToWorld();
            for (const engine::ParticleSystem::Particle& q : system->Particles()) {
                // Particles of a world-space system already hold world positions. The others are
                // relative to their node, and the fourth component of 1 lets the node's
                // translation apply to them.
                const glm::vec3 world =
                    system->isWorldSpace ? q.position : glm::vec3(toWorld * glm::vec4(q.position, 1.f));
                const glm::vec3 at = camera.WorldToScreenPoint(world);
                // The depth is the divisor for the size below, so a particle behind the camera or
                // nearer than the near plane must be dropped before it yields a huge or negative
                // square.
                if (at.z <= camera.nearClip) continue;
                const float half = system->SizeOf(q) / 2.f * pixelsPerUnitAtOne / at.z;
                // Clamping keeps the indices inside the grid. A square wholly past the right edge,
                // starting at pixel 1300 of 1280, gives x0 = 130 and x1 = 127, so the loop marks
                // nothing.
                const int x0 = std::max(0, static_cast<int>((at.x - half) / width * kColumns));
                const int x1 = std::min(kColumns - 1, static_cast<int>((at.x + half) / width * kColumns));
                const int y0 = std::max(0, static_cast<int>((at.y - half) / height * kRows));
                const int y1 = std::min(kRows - 1, static_cast<int>((at.y + half) / height * kRows));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        covered[y * kColumns + x] = true;
            }
        }
        return static_cast<float>(std::count(covered.begin(), covered.end(), true)) /
               static_cast<float>(covered.size());
    }
};

// The later tests write hit points such as 70 and 35 as plain numbers and index three panel
// materials, so a change to these template values undermines them as well.
TEST_F(TankHullTest, TheTemplateHoldsWhatTheHullAndItsWeaponsCountOn) {
    game::Tank* t = StartLevel();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(hull()->maxHp, 100) << "the call-outs at 70 and 35 and the hull panel assume 100";
    EXPECT_EQ(hull()->curHp, 100.f);
    EXPECT_EQ(hull()->faction, game::Faction::Military);
    EXPECT_FALSE(t->audHit.empty());
    EXPECT_FALSE(t->missilePoint.empty());
    EXPECT_EQ(t->hpHudMat.size(), 3u);
    for (const auto* node : {&t->body, &t->head, &t->joint, &t->shootPoint, &t->antiMissileHolder})
        EXPECT_TRUE(static_cast<bool>(*node));
    EXPECT_TRUE(t->explosion && !t->explosion->ActiveSelf()) << "the wreck's fire waits for the death";
    EXPECT_FALSE(t->muzzleLight->Enabled()) << "the muzzle flash starts off";
    EXPECT_GT(t->shotInterval, 0.f);
    EXPECT_GT(hull()->range, 0.f);
    EXPECT_GT(hull()->damage, 0.f);
    // Stops the test on a wrong count, because the next line indexes the first collider.
    ASSERT_EQ(hull()->colliders.size(), 1u);
    EXPECT_EQ(hull()->colliders[0]->GetObject().Layer(), engine::Layers::NameToLayer("Military"));
}

// The hit points are written straight into the hull, so the call-outs must come from a look at the
// value in each frame and not from the damage call. A fall from 80 to 30 between two frames
// therefore never shows a value between 35 and 70.
TEST_F(TankHullTest, TheOperatorCallsOutTheHullOnceAt70AndOnceAt35) {
    struct Case {
        const char* what;
        std::vector<float> hits; // the hit points after each hit, a frame apart
        int said70;
        int said35;
    };
    // In the second case 69 brings the first call-out, 50 and 36 stay silent, 35 brings the second
    // and 20 adds nothing. In the fourth the hull is set back to 100 after 30 and then falls to
    // 60, where the first call-out stays silent because the second has been said.
    const std::vector<Case> cases = {
        {"down to 70", {80.f, 70.f}, 1, 0},
        {"70 and then 35, each once", {69.f, 50.f, 36.f, 35.f, 20.f}, 1, 1},
        {"one hit from above 70 to 35: only the second", {80.f, 30.f}, 0, 1},
        {"and no first one after it", {80.f, 30.f, 100.f, 60.f}, 0, 1},
        {"above 70 nothing", {99.f, 71.f}, 0, 0},
        {"a hit straight to 0 says nothing", {0.f}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        StartLevel();
        for (float hp : c.hits) {
            hull()->curHp = hp;
            Frames(1);
        }
        EXPECT_EQ(Said(k70), c.said70);
        EXPECT_EQ(Said(k35), c.said35);
    }
}

TEST_F(TankHullTest, TheHullColoursPulseGreenAboveTheirThresholdsAndRedBelow) {
    struct Case {
        float hp;
        bool green[3];
    };
    // A threshold belongs to the red side: exactly 70 already turns the first part red, exactly 35
    // the second, and the third turns red only at 0.
    const std::vector<Case> cases = {
        {100.f, {true, true, true}},  {70.f, {false, true, true}}, {50.f, {false, true, true}},
        {35.f, {false, false, true}}, {1.f, {false, false, true}}, {0.f, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hp) + " hit points");
        Restart();
        game::Tank* t = StartLevel();
        Frames(17);
        hull()->curHp = c.hp;
        // The colours are set during a frame, so one must run after the hit points change. The
        // clock is read after it, to compare with the time that frame used.
        Frames(1);
        const auto now = static_cast<float>(Clock::Time());
        for (size_t i = 0; i < 3; ++i) {
            const glm::vec4 base = c.green[i] ? Manager::SciFiGreenCol() : glm::vec4(1.f, 0.f, 0.f, 1.f);
            // Each part runs 0.3 s behind the one before it. At 2.5 s the three values are 0.5,
            // 0.2 and 0.1, where 0 is the full colour and 1 is black.
            const float p = engine::math::PingPong(now - 0.3f * static_cast<float>(i), 1.f);
            EXPECT_TRUE(
                engine::math::Approximately(t->hpHudMat[i]->GetColor("_Color"),
                                            engine::math::Lerp(base, glm::vec4(0.f, 0.f, 0.f, 1.f), p)))
                << "part " << i;
        }
    }
}

TEST_F(TankHullTest, AtZeroTheTankIsWreckedAndTheGameIsOver) {
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "a level");
        Restart();
        FlatGround();
        game::Tank* t = StartLevel(SceneType::Game, [endless](Manager& m) { m.isEndless = endless; });
        Frames(70); // the HUD is up after a second
        const glm::quat turret = t->head->Rotation();
        // Aims far to the side just before the death. A turret that still followed its target
        // would turn during the 60 frames below, so an unchanged rotation shows that aiming has
        // stopped.
        t->targetPos = t->t->Position() + t->body->Right() * 100.f;
        // 150 points against a hull of 100: the hit points must stop at 0 and not go to -50.
        hull()->Damaged(nullptr, 150.f, {}, {}, {}, false);
        // No frame runs between the blow and these checks, so the materials, sounds, screens and
        // blur must all have changed within the call to Damaged.
        EXPECT_FALSE(hull()->isAlive);
        EXPECT_EQ(hull()->curHp, 0.f);
        EXPECT_TRUE(t->explosion->ActiveSelf());
        for (const auto& r : hull()->render)
            EXPECT_EQ(r->SharedMaterial(), t->tankMatDestroy);
        EXPECT_FALSE(t->audEngine->IsPlaying());
        EXPECT_TRUE(t->audDestroy->IsPlaying());
        EXPECT_FALSE(IsUp(Manager::canvasPlay.Get()));
        EXPECT_TRUE(IsUp(Manager::canvasRetry.Get())) << "the game-over screen is the way on, in endless too";
        EXPECT_TRUE(rig()->mainCam->blur.isEnabled);
        EXPECT_FALSE(manager->CanControl());

        Frames(60);
        EXPECT_EQ(t->head->Rotation(), turret) << "a wreck's turret no longer turns";
        EXPECT_LT(t->moveSpeedManaged, t->GetMoveSpeed()) << "it rolls to a stop";
    }
}

// The burning wreck stays a fire on the wreck: the view around it, with the game-over screen over
// it, is not filled with flame.
TEST_F(TankHullTest, TheWrecksFireLeavesMostOfTheViewClear) {
    FlatGround();
    StartLevel();
    Frames(70);
    hull()->Damaged(nullptr, 150.f, {}, {}, {}, false);
    float most = 0.f;
    // Six seconds, sampled at every tenth frame, which makes 36 samples. The largest is kept
    // because an average would hide a short flare that fills the view.
    for (int i = 0; i < 6 * 60; ++i) {
        Frames(1);
        // The wreck's own fire, which burns on: the passing blast of the death is not measured.
        if (i % 10 == 0) most = std::max(most, ParticleCoverage(*rig()->mainCam, tank()->explosion->GetNode()));
    }
    // Without this lower bound the check below would also pass if the fire gave off no particles
    // or lay outside the view.
    EXPECT_GT(most, 0.f) << "the wreck burns";
    EXPECT_LT(most, 0.25f) << "the share of the view under the fire at its largest";
}

TEST_F(TankHullTest, ABiteSoundsAtItsPointAtARandomPitch) {
    game::Tank* t = StartLevel();
    // All eight are played without a frame in between, so none has time to end before the voices
    // are counted.
    for (int i = 0; i < 8; ++i)
        t->PlayMeleeHit({3.f, 0.f, 4.f});
    int heard = 0;
    for (const Audio::VoiceInfo& v : Audio::Voices()) {
        // The level has voices of its own that are not placed at a point, and they must not be
        // counted as bites.
        if (!v.isAtPoint) continue;
        ++heard;
        EXPECT_TRUE(v.clip == "Tank/Hit 1" || v.clip == "Tank/Hit 2") << v.clip;
        EXPECT_GE(v.pitch, 0.3f);
        EXPECT_LE(v.pitch, 1.1f);
    }
    EXPECT_EQ(heard, 8);

    t->audHit.clear();
    t->PlayMeleeHit({3.f, 0.f, 4.f}); // nothing to play, and nothing breaks
}

} // namespace
