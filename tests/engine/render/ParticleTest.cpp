/*
 * Runs a particle system frame by frame and checks when emission starts, bursts and ends, how
 * particles age, and what pausing, disabling and deactivating do to them. The tests get their
 * emitter from one helper that leaves it empty with known settings, so a count follows from the
 * frames run since Play. Settings that differ are changed before Play, and only Frames moves time
 * on.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/RenderTestScene.h"

using namespace engine;

namespace {

class ParticleTest : public test::RenderFixture {
protected:
    // 60 per second at 1/60 s frames: one new particle per frame, each living half a second.
    ParticleSystem* MakeEmitter(bool playOnActivation = false) {
        Object* o = World::CreateObject("Smoke");
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->isPlayOnActivation = playOnActivation;
        ps->emissionRate = 60.f;
        ps->lifetime = 0.5f;
        ps->startSpeed = 1.f;
        // Added to an active object, it started playing before the settings above were made.
        ps->Clear();
        // Clear also ended the playing that began when the component was added, so the emitter
        // runs only if asked to.
        if (playOnActivation) ps->Play();
        return ps;
    }
};

TEST_F(ParticleTest, PlayEmitsStopEndsEmissionAndLiveParticlesFinish) {
    ParticleSystem* ps = MakeEmitter();
    EXPECT_FALSE(ps->IsPlaying());
    Frames(5);
    EXPECT_EQ(ps->ParticleCount(), 0);

    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
    Frames(10);
    EXPECT_EQ(ps->ParticleCount(), 10);
    Frames(40);
    // Steady state: half a second of particles.
    EXPECT_NEAR(ps->ParticleCount(), 30, 1);

    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ps->IsAlive());
    // After 15 frames about half of the 30 particles have passed their half second. The 20 frames
    // that follow make 35, more than the 30 frames the youngest could have left.
    Frames(15);
    EXPECT_GT(ps->ParticleCount(), 0) << "live particles finish their lives";
    EXPECT_LT(ps->ParticleCount(), 20);
    Frames(20);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, PlayWhilePlayingDoesNotRestart) {
    ParticleSystem* ps = MakeEmitter();
    ps->isLooping = false;
    ps->duration = 0.5f;
    ps->Play();
    // 20 + 11 = 31 frames is just past the 30 of the duration. Had the second Play restarted it,
    // only 11 would have passed and it would still be playing.
    Frames(20);
    ps->Play();
    Frames(11);
    // The non-looping emission ends at its duration, not half a second after the second Play.
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleTest, NonLoopingEmissionEndsAfterItsDurationWithItsBurst) {
    ParticleSystem* ps = MakeEmitter();
    ps->isLooping = false;
    ps->duration = 0.25f;
    ps->emissionRate = 0.f;
    // With the rate at zero the burst is the only source, and a lifetime of 60 frames outlasts the
    // test, so the count shows how many bursts there were.
    ps->burstCount = 12;
    ps->lifetime = 1.f;
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 12);
    EXPECT_TRUE(ps->IsPlaying());
    Frames(15);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 12) << "no second burst";
    // A looping one bursts again at every cycle.
    ps->Clear();
    ps->isLooping = true;
    ps->Play();
    // A cycle lasts 15 frames, so 16 frames reach into the second one and two bursts of 12 are
    // alive.
    Frames(16);
    EXPECT_EQ(ps->ParticleCount(), 24);
}

TEST_F(ParticleTest, ActivationRestartsAndDeactivationClears) {
    ParticleSystem* ps = MakeEmitter(true);
    Frames(10);
    ASSERT_GT(ps->ParticleCount(), 0);
    // Unlike Stop, deactivation discards the live particles at once, with no frame in between.
    ps->GetObject().SetActive(false);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0);
    ps->GetObject().SetActive(true);
    EXPECT_TRUE(ps->IsPlaying());

    // Without play-on-activation it stays quiet.
    ps->isPlayOnActivation = false;
    ps->GetObject().SetActive(false);
    ps->GetObject().SetActive(true);
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleTest, PausedGameFreezesParticles) {
    ParticleSystem* ps = MakeEmitter();
    ps->Play();
    Frames(10);
    const glm::vec3 before = ps->Particles()[0].position;
    // Frames still run at scale zero but no game time passes, so nothing is emitted, aged or
    // moved.
    Clock::SetTimeScale(0.f);
    Frames(30);
    EXPECT_EQ(ps->ParticleCount(), 10);
    EXPECT_EQ(ps->Particles()[0].position, before);
    // The scale is static state of the clock, so it is put back.
    Clock::SetTimeScale(1.f);
}

TEST_F(ParticleTest, LiveParticlesAreDrawnAsBillboardsByCamerasThatShowTheirLayer) {
    Camera* cam = MakeCamera();
    ParticleSystem* ps = MakeEmitter();
    ps->Play();
    Frames(5);
    EXPECT_EQ(Null().ViewOf(cam)->particleCount, 5);
    ps->SetEnabled(false);
    Frames(5);
    EXPECT_EQ(Null().ViewOf(cam)->particleCount, 0);
    EXPECT_EQ(ps->ParticleCount(), 5) << "a disabled system neither draws nor ages";
    // Enabled again so that the empty mask alone accounts for the zero below.
    ps->SetEnabled(true);
    cam->cullingMask = 0;
    Frames(1);
    EXPECT_EQ(Null().ViewOf(cam)->particleCount, 0);
}

TEST_F(ParticleTest, ColourAndSizeRunOverLife) {
    ParticleSystem* ps = MakeEmitter();
    ps->startColor = {1, 0, 0, 1};
    ps->endColor = {0, 0, 1, 0};
    ps->startSize = 2.f;
    ps->endSizeScale = 0.f;
    ps->lifetime = 1.f;
    ps->Emit(1);
    // A copy is aged by hand to half its life. Halfway from opaque red to clear blue is (0.5, 0,
    // 0.5, 0.5), and halfway from size 2 to 2 * 0 is 1.
    ParticleSystem::Particle p = ps->Particles()[0];
    p.age = 0.5f;
    EXPECT_EQ(ps->ColorOf(p), glm::vec4(0.5f, 0, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(ps->SizeOf(p), 1.f);
    EXPECT_FALSE(ps->IsPlaying()) << "Emit does not start emission";
}

} // namespace
