/*
 * Runs the visual effects for real frames and checks what they leave on materials, transforms and
 * meshes. The particle and ground wrap tests write a small template first, then make the manager
 * and instantiate the template, in that order. Debris and the ground wrap are used more than once,
 * so state left over from an earlier use would show up. Times are counted in frames, 60 to a
 * second.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "game/core/effects/CustomParticleGround.h"
#include "game/core/effects/Debris.h"
#include "game/core/effects/GroundWrap.h"
#include "game/core/effects/WindowFlare.h"
#include "game/core/pools/PoolManager.h"
#include "tests/game/core/GameCoreFixture.h"

using engine::Clock;
using engine::World;
using game::Manager;

namespace {

class EffectsTest : public test::GameCoreFixture {
protected:
    // The box is centred on the given point, so its top lies half its height above centre.y.
    static engine::Object* Ground(glm::vec3 centre, glm::vec3 size) {
        engine::Object* o = World::CreateObject("Ground");
        o->SetLayer(engine::Layers::NameToLayer("Ground"));
        o->GetNode().SetPosition(centre);
        o->AddComponent<engine::BoxCollider>(size);
        return o;
    }
    static glm::vec4 Tint(const game::CustomParticleGround* p) { return p->material->GetColor("_TintColor"); }
};

TEST_F(EffectsTest, AGroundParticleWalksThroughItsColoursInEqualStepsOfItsLife) {
    const glm::vec4 red(1.f, 0.f, 0.f, 1.f), green(0.f, 1.f, 0.f, 1.f), blue(0.f, 0.f, 1.f, 1.f);
    // Equal minimum and maximum energy fix the life at 4 seconds. Three colours make two steps of
    // 2 seconds each, so frame 60 is halfway from red to green and frame 180 halfway from green to
    // blue.
    WriteTemplate("Glow", R"({ "name": "Glow", "components": [
        { "type": "CustomParticleGround", "render": "#MeshRenderer", "deactivate": false,
          "minEnergy": 4, "maxEnergy": 4, "color": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]] },
        { "type": "MeshRenderer", "mesh": "Quad", "material": { "shader": "unlit" } } ] })");
    MakeManager();
    engine::Object* o = engine::Resources::Instantiate("Glow");
    auto* p = o->GetComponent<game::CustomParticleGround>();
    EXPECT_EQ(Tint(p), red);
    Frames(60);
    EXPECT_NEAR(glm::distance(Tint(p), glm::mix(red, green, 0.5f)), 0.f, 0.03f)
        << "halfway through the first step";
    Frames(60);
    Frames(60);
    EXPECT_NEAR(glm::distance(Tint(p), glm::mix(green, blue, 0.5f)), 0.f, 0.03f);
    // The reference turns false once the object is destroyed, where the raw pointer would dangle.
    const engine::Ref<engine::Object> alive(o);
    // 180 + 58 = 238 frames, just short of the 240 of its life; four more take it past the end.
    Frames(58);
    EXPECT_TRUE(alive);
    Frames(4);
    EXPECT_FALSE(alive) << "gone after its 4 s";
}

TEST_F(EffectsTest, WithOneColourTheTintNeverChangesWithNoneItIsNeverSet) {
    struct Case {
        const char* colours;
        bool isSet;
    };
    for (const Case& c : {Case{"[[0.2, 0.4, 0.6, 1]]", true}, Case{"[]", false}}) {
        SCOPED_TRACE(c.colours);
        Restart();
        WriteTemplate("Glow", std::string(R"({ "name": "Glow", "components": [
            { "type": "CustomParticleGround", "render": "#MeshRenderer", "deactivate": false,
              "minEnergy": 1, "maxEnergy": 1, "color": )") +
                                  c.colours + R"( },
            { "type": "MeshRenderer", "mesh": "Quad", "material": { "shader": "unlit" } } ] })");
        MakeManager();
        engine::Object* o = engine::Resources::Instantiate("Glow");
        auto* p = o->GetComponent<game::CustomParticleGround>();
        const engine::Ref<engine::Object> alive(o);
        // Without colours this is whatever the material starts with, which must differ from the
        // listed colour for isSet to come out false.
        const glm::vec4 start = Tint(p);
        Frames(50);
        EXPECT_EQ(Tint(p), start);
        EXPECT_EQ(start == glm::vec4(0.2f, 0.4f, 0.6f, 1.f), c.isSet);
        // There is one step fewer than there are colours, so a single colour leaves zero steps to
        // divide the life by.
        EXPECT_TRUE(std::isfinite(p->timeSegment));
        // 70 frames in all, past the life of one second.
        Frames(20);
        EXPECT_FALSE(alive) << "removed at the end of its life when not pooled";
    }
}

TEST_F(EffectsTest, DebrisRisesFallsStopsItsSmokeBelowItsStartAndReturnsAfterFifteenSeconds) {
    MakeManager();
    Manager::GetPool();
    for (int use = 0; use < 3; ++use) {
        SCOPED_TRACE(use);
        Manager::SetDebris(1, glm::vec3(0.f, 10.f, 0.f), 0);
        game::Debris* piece = nullptr;
        // The piece of the previous use is inactive again by now, so the active one is the piece
        // just thrown.
        for (engine::Object* o : World::AllObjects())
            if (auto* d = o->GetComponent<game::Debris>(); d && o->ActiveSelf()) piece = d;
        ASSERT_NE(piece, nullptr);
        EXPECT_GE(piece->gravity, 20.f);
        EXPECT_LT(piece->gravity, 30.f);
        const glm::vec3 scale = piece->t->LocalScale();
        for (int axis = 0; axis < 3; ++axis) {
            // The template's scale is 4, so a piece measures 0.4 to 1.4. Scaling the last result
            // again would leave at most 4 * 0.35^3, about 0.17, by the third use.
            EXPECT_GE(scale[axis], 4.f * 0.1f - 1e-4f) << "from the template's scale again on every use";
            EXPECT_LE(scale[axis], 4.f * 0.35f + 1e-4f);
        }
        EXPECT_TRUE(piece->ps->IsPlaying());
        // gravity starts positive and shrinks by kGravity each second, so it crosses zero, the top
        // of the flight, after this many seconds.
        const float rise = piece->gravity / game::Debris::kGravity;
        World::RunUntil([&] { return piece->gravity < 0.f; }, 10 * 60);
        EXPECT_NEAR(Clock::Time() - piece->startTime, rise, 0.05);
        World::RunUntil([&] { return piece->t->Position().y < piece->initialY; }, 10 * 60);
        // The wait ends as soon as the piece is below its start; the smoke gets one more frame to
        // stop.
        Frames(1);
        EXPECT_FALSE(piece->ps->IsPlaying()) << "its smoke stops once it has sunk below where it started";
        // The budget counts from here, not from the throw, so it is longer than the time left.
        World::RunUntil([&] { return !piece->GetObject().ActiveSelf(); }, 15 * 60);
        EXPECT_NEAR(Clock::Time() - piece->startTime, 15.0, 0.05);
    }
}

TEST_F(EffectsTest, AWrappedVertexOverNoGroundKeepsItsPlaceInEveryLaterUse) {
    WriteTemplate("Scorch", R"({ "name": "Scorch", "components": [
        { "type": "MeshRenderer", "mesh": "Plane" },
        { "type": "GroundWrap", "filter": "#MeshRenderer", "floatAbove": 0.1 } ] })");
    MakeManager();
    // Ground under the left half only, 2 units up.
    Ground({-50.f, 1.5f, 0.f}, {100.f, 1.f, 100.f});
    engine::Object* o = engine::Resources::Instantiate("Scorch", glm::vec3(0.f, 5.f, 0.f));
    auto* wrap = o->GetComponent<game::GroundWrap>();
    // Switching the object off, moving it and switching it on again stands for a second use of the
    // same mesh.
    o->SetActive(false);
    o->GetNode().SetPosition({0.2f, 5.f, 0.f});
    o->SetActive(true);
    for (const glm::vec3& v : wrap->mesh->Vertices()) {
        const glm::vec3 world = o->GetNode().TransformPoint(v);
        // Vertices within half a unit of the ground's edge at x 0 are left unchecked. Wrapped ones
        // are judged by world height, the others by local height, which is 0 on the flat plane.
        if (world.x < -0.5f) {
            EXPECT_NEAR(world.y, 2.1f, 1e-3f);
        }
        if (world.x > 0.5f) {
            EXPECT_NEAR(v.y, 0.f, 1e-4f) << "no ground below: left where it was";
        }
    }
}

TEST_F(EffectsTest, TheWindowFlareFlickersWhilePaused) {
    MakeManager();
    engine::Object* o = World::CreateObject("Flare");
    auto* image = o->AddComponent<engine::Image>();
    // Starts fully transparent, so the alpha seen later can only come from the flare.
    image->SetColor({1.f, 1.f, 1.f, 0.f});
    auto* flare = o->AddComponent<game::WindowFlare>();
    flare->image = image;
    // With the scale at zero the game's time stands still, so the flicker must not depend on it.
    Clock::SetTimeScale(0.f);
    Frames(30);
    EXPECT_GT(image->Color().a, 0.5f);
    // The time scale is static state, not owned by this test, so it is put back.
    Clock::SetTimeScale(1.f);
}

} // namespace
