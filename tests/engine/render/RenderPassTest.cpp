/*
 * Builds small scenes, runs whole frames through the null renderer and checks what that backend
 * recorded. A test makes a camera and boxes with the fixture's builders, calls Frames to carry the
 * scene through the renderer, then reads ViewOf(cam) for one camera's draws or LastFrame() for
 * lighting, shadows and screen quads. The records describe the latest frame, so a change to the
 * scene shows only after another Frames call. Screen quads take a separate path: they wait in the
 * ScreenDraw queue until a frame uses them up.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "tests/engine/render/RenderTestScene.h"

using namespace engine;

namespace {

class RenderPassTest : public test::RenderFixture {};

TEST_F(RenderPassTest, SkipsDisabledRenderersInactiveObjectsAndDisabledCameras) {
    Camera* cam = MakeCamera();
    MeshRenderer* shown = MakeBox({0, 0, 0});
    MeshRenderer* disabled = MakeBox({1, 0, 0});
    MeshRenderer* inactive = MakeBox({-1, 0, 0});
    MeshRenderer* childOfInactive = MakeBox({0, 1, 0});
    disabled->SetEnabled(false);
    inactive->GetObject().SetActive(false);
    // Only the parent was switched off; this box is itself still active and enabled, so it stays
    // out of the frame only if the renderer looks up the hierarchy.
    childOfInactive->GetNode().SetParent(&inactive->GetNode());
    Frames(1);

    EXPECT_TRUE(Null().Drew(cam, shown));
    EXPECT_FALSE(Null().Drew(cam, disabled));
    EXPECT_FALSE(Null().Drew(cam, inactive));
    EXPECT_FALSE(Null().Drew(cam, childOfInactive));

    // The renderer comes back while the camera goes away, so the next frame has something to draw
    // but no view to draw it in. From here on the box called disabled is an enabled one, and the
    // last check expects to see it.
    disabled->SetEnabled(true);
    cam->SetEnabled(false);
    Frames(1);
    // A camera that took no part in the latest frame has no view at all, not an empty one, so
    // ViewOf can return null.
    EXPECT_EQ(Null().ViewOf(cam), nullptr);
    cam->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(Null().Drew(cam, disabled));
}

TEST_F(RenderPassTest, RepeatedMeshesOfOneKindShareOneInstancedDraw) {
    Camera* cam = MakeCamera({0, 0, -30});
    auto red = Material::Create(ShaderKind::Lit, {1, 0, 0, 1});
    auto blue = Material::Create(ShaderKind::Lit, {0, 0, 1, 1});
    auto glow = Material::Create(ShaderKind::Additive, {1, 1, 0, 1});
    // Odd numbers take red and even ones blue, which gives three of each, at x from -3 to 2.
    for (int i = 0; i < 6; ++i)
        MakeBox({float(i) - 3.f, 0, 0}, i % 2 ? red : blue);
    MakeBox({0, 2, 0}, glow);
    Object* ball = World::CreateObject("Ball");
    ball->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Sphere), red);
    Frames(1);

    const NullBackend::View* v = Null().ViewOf(cam);
    ASSERT_NE(v, nullptr);
    // Boxes lit (6, both colours together), sphere lit, boxes additive; additive draws last.
    ASSERT_EQ(v->batches.size(), 3u);
    // The order of the two lit batches is left open, so their counts are added: 6 boxes and 1
    // sphere make 7. Only the additive batch has a fixed place, the last.
    EXPECT_EQ(v->batches[0].count + v->batches[1].count, 7u);
    EXPECT_EQ(v->batches[2].kind, ShaderKind::Additive);
    EXPECT_EQ(v->batches[2].count, 1u);
    // Finds the box batch by mesh pointer, which works because Mesh::Primitive hands out the same
    // box mesh on each call.
    const DrawBatch& boxes =
        v->batches[0].mesh == Mesh::Primitive(PrimitiveType::Box).get() ? v->batches[0] : v->batches[1];
    EXPECT_EQ(boxes.count, 6u);
    // The instances keep their own colours.
    int reds = 0;
    // Both conditions are needed: the additive box uses the same mesh, and the sphere uses the
    // same red material. What remains are the red boxes 1, 3 and 5.
    for (const auto& d : v->draws)
        if (d.mesh == boxes.mesh && d.kind == ShaderKind::Lit && d.color == glm::vec4(1, 0, 0, 1)) ++reds;
    EXPECT_EQ(reds, 3);
}

TEST_F(RenderPassTest, TranslucentColoursDrawAfterOpaqueOnes) {
    Camera* cam = MakeCamera();
    auto faded = Material::Create(ShaderKind::Unlit, {1, 1, 1, 0.5f});
    // The faded box is created first, so plain creation order would put it in front of the opaque
    // one. Mesh and shader kind are the same for both; the 0.5 alpha alone sets them apart and
    // keeps them in two batches.
    MakeBox({0, 0, 0}, faded);
    MakeBox({1, 0, 0}, Material::Create(ShaderKind::Unlit));
    Frames(1);
    const auto* v = Null().ViewOf(cam);
    ASSERT_EQ(v->batches.size(), 2u);
    EXPECT_FALSE(v->batches[0].isTransparent);
    EXPECT_TRUE(v->batches[1].isTransparent);
}

TEST_F(RenderPassTest, ObjectsOutsideTheViewAreNotDrawn) {
    // An unrotated camera looks along +z, so from the origin positive z is ahead and negative z is
    // behind.
    Camera* cam = MakeCamera({0, 0, 0});
    MeshRenderer* ahead = MakeBox({0, 0, 10});
    MeshRenderer* behind = MakeBox({0, 0, -10});
    // This box lies straight on the view axis, so nothing but its distance can rule it out.
    MeshRenderer* farAway = MakeBox({0, 0, 5000});
    Frames(1);
    EXPECT_TRUE(Null().Drew(cam, ahead));
    EXPECT_FALSE(Null().Drew(cam, behind));
    EXPECT_FALSE(Null().Drew(cam, farAway));

    // A copy edited in place into view is drawn although nobody recomputed its bounds.
    auto moved = behind->GetMesh()->Clone();
    // The box stands at z = -10 without rotation or scale, so moving its vertices by 20 puts the
    // shape around z = 10, in front of the camera. The edit is made on a clone because the
    // primitive mesh is shared with the other boxes.
    for (glm::vec3& v : moved->MutableVertices())
        v.z += 20.f;
    behind->SetMesh(moved);
    Frames(1);
    EXPECT_TRUE(Null().Drew(cam, behind));
}

TEST_F(RenderPassTest, MissingMeshOrTextureIsLoggedAndNeverCrashes) {
    Camera* cam = MakeCamera();
    Object* o = World::CreateObject("Ghost");
    auto* ghost = o->AddComponent<MeshRenderer>();
    ghost->meshName = "Does Not Exist";
    auto mat = Material::Create(ShaderKind::Lit);
    mat->SetMainTexture(std::string("missing/texture"));
    MeshRenderer* textured = MakeBox({0, 0, 0}, mat);
    // Two frames are run so that a lookup repeated in each frame would leave a second log line and
    // break the count at the end.
    Frames(2);
    EXPECT_FALSE(Null().Drew(cam, ghost));
    EXPECT_TRUE(Null().Drew(cam, textured));
    EXPECT_TRUE(Logged("engine: mesh \"Does Not Exist\" not found"));
    EXPECT_TRUE(Logged("engine: texture \"missing/texture\" not found"));
    ASSERT_TRUE(mat->MainTexture());
    // The material gets an opaque magenta texture in place of the missing one, which is why the
    // textured box is still drawn while the ghost, having no mesh, is not.
    EXPECT_EQ(mat->MainTexture()->GetPixel(0, 0), glm::u8vec4(255, 0, 255, 255));
    EXPECT_EQ(Texture::Load("missing/texture", true), nullptr);
    // Looked up once, not every frame.
    auto log = FullLog();
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& l) { return l.find("Does Not Exist") != std::string::npos; }),
        1);
}

// A ring flattened to (s, 0, s) must not feed infinities into its normals.
TEST_F(RenderPassTest, ZeroScaleAxisGivesFiniteNormalMatrix) {
    Camera* cam = MakeCamera({0, 5, -10});
    MeshRenderer* ring = MakeBox({0, 0, 0});
    // Normals are commonly transformed by the inverse transpose, which here would divide by the
    // zero scale. The cofactors of diag(2, 0, 2) are diag(0, 4, 0): finite, pointing up for the y
    // axis and zero for the sides, which is what the checks below accept.
    ring->GetNode().SetLocalScale({2.f, 0.f, 2.f});
    Frames(1);
    const auto* v = Null().ViewOf(cam);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->draws.size(), 1u);
    const glm::mat3& n = v->draws[0].normalMatrix;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(std::isfinite(n[c][r]));
    // The disc's top still faces up; its sides collapse rather than blow up.
    glm::vec3 up = n * glm::vec3(0, 1, 0);
    EXPECT_GT(up.y, 0.f);
    EXPECT_NEAR(up.x, 0.f, 1e-6f);
    EXPECT_NEAR(glm::length(n * glm::vec3(1, 0, 0)), 0.f, 1e-6f);

    // A mirrored scale still turns outward normals outward.
    ring->GetNode().SetLocalScale({-1.f, 1.f, 1.f});
    Frames(1);
    // With x mirrored, the box's local +x face looks towards world -x, and its normal has to
    // follow. Plain cofactors of (-1, 1, 1) are (1, -1, -1) and would leave it at +x, so the sign
    // of the determinant must be taken into account too.
    glm::vec3 side = Null().ViewOf(cam)->draws[0].normalMatrix * glm::vec3(1, 0, 0);
    EXPECT_LT(side.x, 0.f);
}

TEST_F(RenderPassTest, LightingShadowsAndEffectsReachTheBackend) {
    Camera* cam = MakeCamera({0, 5, -10});
    cam->bloom.isEnabled = true;
    MakeBox({0, 0, 0});
    RenderSettings::SetAmbientColor({0.2f, 0.3f, 0.4f, 1.f});
    Frames(1);
    // Without a light there is neither a sun nor a shadow pass, yet the ambient colour still
    // reaches the backend.
    EXPECT_FALSE(Null().LastFrame().lighting.hasSun);
    EXPECT_FALSE(Null().LastFrame().hasShadowPass);
    EXPECT_NEAR(Null().LastFrame().lighting.ambient.z, 0.4f, 1e-6f);
    EXPECT_TRUE(Null().ViewOf(cam)->hasBloom);
    EXPECT_FALSE(Null().ViewOf(cam)->hasBlur);

    Object* sunObject = World::CreateObject("Directional Light");
    sunObject->GetNode().SetEulerAngles({90.f, 0.f, 0.f});
    // No type is set, and the checks below expect a sun, so a new Light is directional by default.
    Light* sun = sunObject->AddComponent<Light>();
    sun->color = {1.f, 0.5f, 0.25f, 1.f};
    sun->intensity = 2.f;
    Frames(1);
    const auto& f = Null().LastFrame();
    ASSERT_TRUE(f.lighting.hasSun);
    EXPECT_NEAR(f.lighting.sunDirection.y, -1.f, 1e-5f); // Euler (90, 0, 0) points straight down
    // The colour arrives already multiplied by the intensity: red 1 times 2 gives 2.
    EXPECT_NEAR(f.lighting.sunColor.x, 2.f, 1e-6f);
    EXPECT_TRUE(f.hasShadowPass);
    EXPECT_EQ(f.shadowCasterCount, 1);

    RenderSettings::SetShadowsEnabled(false);
    Frames(1);
    EXPECT_FALSE(Null().LastFrame().hasShadowPass);
    // Shadows are switched through a static setting, not an object of this scene, so the switch is
    // put back before the test goes on.
    RenderSettings::SetShadowsEnabled(true);
    World::Destroy(sunObject);
    Frames(1);
    EXPECT_FALSE(Null().LastFrame().lighting.hasSun);
}

TEST_F(RenderPassTest, PointLightsCanBeSwitchedOnAndOff) {
    MakeCamera();
    Object* o = World::CreateObject("Muzzle Light");
    Light* muzzle = o->AddComponent<Light>();
    muzzle->type = LightType::Point;
    // Switched off before the first frame, so the light must not be counted even once.
    muzzle->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Null().LastFrame().lighting.pointCount, 0);
    muzzle->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Null().LastFrame().lighting.pointCount, 1);
    // A point light never stands in for the sun, even as the only light in the scene.
    EXPECT_FALSE(Null().LastFrame().lighting.hasSun);
}

TEST_F(RenderPassTest, ScreenQuadsDrawByLayerThenCallOrderAndTheQueueEmpties) {
    MakeCamera();
    // The tag is stored in rect.x, where it has no effect on the order and lets each quad be
    // recognised after sorting.
    auto quad = [](double layer, float tag) {
        ScreenQuad q;
        q.layer = layer;
        q.rect = {tag, 0, 10, 10};
        return q;
    };
    ScreenDraw::Queue(quad(2, 0));
    ScreenDraw::Queue(quad(1, 1));
    ScreenDraw::Queue(quad(2, 2));
    ScreenDraw::Queue(quad(-1, 3));
    // The tags are queued as 0, 1, 2, 3 on layers 2, 1, 2, -1 and come out as 3, 1, 0, 2. Tags 0
    // and 2 share a layer and must keep their call order, so the sort has to be stable.
    Frames(1);
    const auto& quads = Null().LastFrame().quads;
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].rect.x, 3.f);
    EXPECT_EQ(quads[1].rect.x, 1.f);
    EXPECT_EQ(quads[2].rect.x, 0.f);
    EXPECT_EQ(quads[3].rect.x, 2.f);
    EXPECT_TRUE(ScreenDraw::Queued().empty());
    // Nothing is queued for this frame, so nothing is drawn: a quad lasts one frame and has to be
    // queued again for the next.
    Frames(1);
    EXPECT_TRUE(Null().LastFrame().quads.empty());
}

// Quads in a row share a draw while their texture and clip stay the same; flat colours join any draw.
// The picture's order is never changed.
TEST_F(RenderPassTest, ScreenQuadsShareDrawsUntilTheTextureOrTheClipChanges) {
    MakeCamera();
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < 3; ++i)
        textures.push_back(std::make_shared<Texture>(1, 1, glm::u8vec4(static_cast<uint8_t>(i * 20), 0, 0, 255)));
    const glm::vec4 noClip{0, 0, -1, -1}, clip{0, 0, 50, 50};
    struct Case {
        const char* what;
        std::vector<std::pair<int, glm::vec4>> quads; // texture (-1 = flat colour), clip
        int draws;
    };
    // In the fourth case the flat quad joins texture 0, then textures 1, 2 and 0 each start a
    // draw, making 4. The second use of texture 0 can't join the first without jumping over the
    // quads between. In the last case the clip changes twice although the texture stays, which
    // gives 3.
    const Case cases[] = {
        {"nothing queued", {}, 0},
        {"flat colours only", {{-1, noClip}, {-1, noClip}}, 1},
        {"flat colours between quads of one texture",
         {{-1, noClip}, {0, noClip}, {-1, noClip}, {0, noClip}, {-1, noClip}}, 1},
        {"each change of texture starts a draw", {{0, noClip}, {-1, noClip}, {1, noClip}, {2, noClip}, {0, noClip}}, 4},
        {"a clip change splits one texture's quads", {{0, noClip}, {0, clip}, {-1, clip}, {0, noClip}}, 3},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.quads.size(); ++i) {
            ScreenQuad q;
            q.rect = {static_cast<float>(i), 0, 1, 1};
            if (c.quads[i].first >= 0) q.texture = textures[static_cast<size_t>(c.quads[i].first)];
            q.clip = c.quads[i].second;
            ScreenDraw::Queue(q);
        }
        Frames(1);
        EXPECT_EQ(Renderer::LastStats().screenQuadBatches, c.draws) << c.what;
        // Sharing a draw drops no quad: the backend still records each one. The count also shows
        // that nothing was carried over from the case before.
        EXPECT_EQ(Null().LastFrame().quads.size(), c.quads.size()) << c.what;
    }
}

TEST_F(RenderPassTest, LinesAndTrailsBecomeCameraFacingBands) {
    Camera* cam = MakeCamera({0, 0, -10});
    Object* beam = World::CreateObject("Beam");
    auto* line = beam->AddComponent<LineRenderer>();
    line->SetPosition(0, {-1, 0, 0});
    line->SetPosition(1, {1, 0, 0});
    Frames(1);
    // Two points make one segment, and its band is two triangles of three vertices each.
    EXPECT_EQ(Null().ViewOf(cam)->lineVertexCount, 6);
    line->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Null().ViewOf(cam)->lineVertexCount, 0);

    Object* shell = World::CreateObject("Shell");
    auto* trail = shell->AddComponent<TrailRenderer>();
    trail->minVertexDistance = 0.5f;
    // Each step of 1 exceeds the minimum distance of 0.5, so the five positions leave five fixed
    // points. The head adds a sixth, at the same place as the newest fixed point.
    for (int i = 0; i < 5; ++i) {
        shell->GetNode().SetPosition({float(i), 0.f, 0.f});
        Frames(1);
    }
    // The whole path stays: a fixed point per metre plus the head.
    EXPECT_EQ(trail->Points().size(), 6u);
    EXPECT_EQ(trail->Points().back(), glm::vec3(4, 0, 0));
    // Switching the object off and on clears the trail even with no frame between. Points kept
    // from before would join the old path to wherever the shell appears next.
    shell->SetActive(false);
    shell->SetActive(true);
    EXPECT_TRUE(trail->Points().empty());
}

} // namespace
