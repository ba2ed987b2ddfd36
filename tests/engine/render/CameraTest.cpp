/*
 * Checks how cameras choose layers, order their views, turn their viewport into pixels and map
 * points between world and viewport. Tests that concern drawing build cameras and boxes, run
 * Frames and then read what Null() recorded for the views, so the scene has to be set up before
 * the frame. Projection tests ask the camera directly and need no frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "tests/engine/render/RenderTestScene.h"

using namespace engine;

namespace {

class CameraTest : public test::RenderFixture {};

// The marker overlay: the main camera leaves the marker layer out, the overlay draws only that layer,
// after the main one, clearing depth only.
TEST_F(CameraTest, CullingMaskAndDepthOrderSplitTheLayers) {
    constexpr int kMarker = 8;
    // The overlay is made before the main camera, so order of creation alone would draw it first;
    // its depth of 1 is what has to move it to the end.
    Camera* overlay = MakeCamera({0, 0, -10}, "Overlay");
    overlay->depth = 1.f;
    overlay->cullingMask = 1u << kMarker;
    overlay->clearMode = Camera::ClearMode::DepthOnly;
    Camera* main = MakeCamera({0, 0, -10}, "Main");
    // The exact complement of the overlay's mask: no layer is shown by both cameras, and none is
    // left out by both.
    main->cullingMask = ~(1u << kMarker);
    MeshRenderer* tank = MakeBox({0, 0, 0});
    MeshRenderer* marker = MakeBox({1, 0, 0}, nullptr, kMarker);
    Frames(1);

    const auto& views = Null().LastFrame().views;
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].camera, main);
    EXPECT_EQ(views[1].camera, overlay);
    EXPECT_FALSE(views[1].clearsColor);
    EXPECT_TRUE(Null().Drew(main, tank));
    EXPECT_FALSE(Null().Drew(main, marker));
    EXPECT_TRUE(Null().Drew(overlay, marker));
    EXPECT_FALSE(Null().Drew(overlay, tank));
}

// The rect holds x, y, width and height as fractions of the screen; pixels holds the same four
// after rounding and clipping.
struct RectCase {
    glm::vec4 rect;
    glm::ivec2 screen;
    glm::ivec4 pixels;
};

class CameraRectTest : public CameraTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(CameraRectTest, NormalisedViewportGivesPixelRect) {
    const RectCase& c = GetParam();
    // The size is set before the camera is asked, because the pixel rectangle is derived from it.
    Screen::SetSize(c.screen.x, c.screen.y);
    Camera* cam = MakeCamera();
    cam->rect = c.rect;
    EXPECT_EQ(cam->PixelRect(), c.pixels);
    Frames(1);
    const auto* v = Null().ViewOf(cam);
    // z and w are the width and height. A rect without area gets no view at all, not an empty one,
    // so the lookup returns null.
    if (c.pixels.z == 0 || c.pixels.w == 0) {
        EXPECT_EQ(v, nullptr) << "a closed viewport draws nothing";
    } else {
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->pixelRect, c.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CameraRects, CameraRectTest,
    ::testing::Values(RectCase{{0, 0, 1, 1}, {1280, 720}, {0, 0, 1280, 720}},
                      RectCase{{0.5f, 0.25f, 0.5f, 0.5f}, {1280, 720}, {640, 180, 640, 360}},
                      // A scope sliding open from the middle, still closed.
                      RectCase{{0.2f, 0.5f, 0.6f, 0.f}, {1280, 720}, {256, 360, 768, 0}},
                      // Partly off the target: clipped to it.
                      RectCase{{-0.25f, 0.75f, 0.5f, 0.5f}, {800, 600}, {0, 450, 200, 150}},
                      RectCase{{0.333f, 0, 0.333f, 1}, {1001, 3}, {333, 0, 334, 3}}));

TEST_F(CameraTest, WorldToViewportPutsPlusXRightAndPlusYUp) {
    Camera* cam = MakeCamera({0, 0, 0});
    // A point on the view axis lands in the middle at 0.5. The z that comes back is the distance
    // in front of the camera in world units, not a depth between 0 and 1.
    glm::vec3 centre = cam->WorldToViewportPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.z, 10.f, 1e-4f);
    glm::vec3 right = cam->WorldToViewportPoint({2, 0, 10});
    glm::vec3 up = cam->WorldToViewportPoint({0, 2, 10});
    EXPECT_GT(right.x, 0.5f);
    EXPECT_NEAR(right.y, 0.5f, 1e-5f);
    EXPECT_GT(up.y, 0.5f);

    // Turned to look along +X, the world's -Z is on the right.
    cam->GetNode().SetEulerAngles({0, 90, 0});
    EXPECT_GT(cam->WorldToViewportPoint({10, 0, -2}).x, 0.5f);
    EXPECT_NEAR(cam->WorldToViewportPoint({10, 0, 0}).z, 10.f, 1e-4f);
}

// Projecting keeps the camera's matrices between calls; every change of the camera, of a parent of
// its node or of its fields must show in the next point, as if worked out afresh.
TEST_F(CameraTest, ProjectedPointsFollowEveryChangeOfTheCamera) {
    Object* rig = World::CreateObject("Rig");
    Camera* cam = MakeCamera({0, 1, -5});
    cam->GetNode().SetParent(&rig->GetNode());
    const glm::vec3 point(1.f, 2.f, 8.f);
    // Dividing by w gives -1 to 1, and adding 1 and halving maps that to 0 to 1; z is taken from
    // view space, before projection. The results are compared without tolerance below, so even
    // reordering this arithmetic could make the test fail.
    auto afresh = [&] {
        const glm::vec4 view = cam->ViewMatrix() * glm::vec4(point, 1.f);
        const glm::vec4 clip = cam->ProjectionMatrix() * view;
        return glm::vec3((clip.x / clip.w + 1.f) * 0.5f, (clip.y / clip.w + 1.f) * 0.5f, view.z);
    };
    // The way back by hand: 0 to 1 becomes -1 to 1, which is scaled by the half extents of the
    // view and laid along the node's axes. In perspective the half height is tan(fov / 2) times
    // the distance; in orthographic it is the size at any distance. The aspect widens x in both.
    auto afreshBack = [&](glm::vec3 vp) {
        const Node& n = cam->GetNode();
        const float ndcX = vp.x * 2.f - 1.f, ndcY = vp.y * 2.f - 1.f;
        glm::vec3 v;
        if (cam->isOrthographic) {
            v = {ndcX * cam->orthographicSize * cam->Aspect(), ndcY * cam->orthographicSize, vp.z};
        } else {
            const float tanHalf = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
            v = {ndcX * tanHalf * cam->Aspect() * vp.z, ndcY * tanHalf * vp.z, vp.z};
        }
        return n.Position() + n.Right() * v.x + n.Up() * v.y + n.Forward() * v.z;
    };
    // The changes add up, each starting from the state the earlier ones left, so their order
    // matters: the orthographic size comes after the switch to orthographic, since in perspective
    // it would not move the points.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the parent moves", [&] { rig->GetNode().SetPosition({3, 0, 1}); }},
        {"the parent turns", [&] { rig->GetNode().SetEulerAngles({0, 25, 0}); }},
        {"the node turns", [&] { cam->GetNode().SetLocalEulerAngles({10, 0, 0}); }},
        {"the node is aimed anew", [&] { cam->GetNode().SetForward({0.3f, -0.2f, 0.9f}); }},
        {"the field of view", [&] { cam->fieldOfView = 35.f; }},
        {"the near plane", [&] { cam->nearClip = 2.f; }},
        {"the far plane", [&] { cam->farClip = 50.f; }},
        {"the viewport", [&] { cam->rect = {0.f, 0.f, 0.5f, 1.f}; }},
        {"orthographic", [&] { cam->isOrthographic = true; }},
        {"the orthographic size", [&] { cam->orthographicSize = 9.f; }},
        // A move alone keeps the lens: one that comes with a new lens must not hide it.
        {"the parent moves as the lens widens",
         [&] {
             rig->GetNode().SetPosition({-2, 1, 4});
             cam->orthographicSize = 4.f;
             cam->isOrthographic = false;
             cam->fieldOfView = 70.f;
         }},
        {"the node turns as the viewport opens",
         [&] {
             cam->GetNode().SetLocalEulerAngles({-5, 12, 0});
             cam->rect = {0.f, 0.f, 1.f, 1.f};
         }},
    };
    for (const auto& [what, change] : changes) {
        // Both results are thrown away. The calls make the camera work out its matrices before the
        // change, for without them nothing stale could be left over and the test would prove
        // nothing.
        cam->WorldToViewportPoint(point);
        cam->ViewportToWorldPoint({0.3f, 0.6f, 4.f});
        change();
        const glm::vec3 got = cam->WorldToViewportPoint(point);
        const glm::vec3 want = afresh();
        EXPECT_EQ(got.x, want.x) << what;
        EXPECT_EQ(got.y, want.y) << what;
        EXPECT_EQ(got.z, want.z) << what;
        const glm::vec3 back = cam->ViewportToWorldPoint({0.3f, 0.6f, 4.f});
        const glm::vec3 backWant = afreshBack({0.3f, 0.6f, 4.f});
        EXPECT_EQ(back.x, backWant.x) << what;
        EXPECT_EQ(back.y, backWant.y) << what;
        EXPECT_EQ(back.z, backWant.z) << what;
    }
}

TEST_F(CameraTest, ViewportAndWorldPointsRoundTrip) {
    for (bool ortho : {false, true}) {
        Camera* cam = MakeCamera({1, 2, -3});
        cam->isOrthographic = ortho;
        cam->orthographicSize = 4.f;
        cam->rect = {0.1f, 0.2f, 0.5f, 0.6f};
        cam->GetNode().SetEulerAngles({20, 30, 0});
        // The centre, an inner point and a corner, each at another depth; z goes in as a distance
        // and must come back as one.
        for (glm::vec3 vp :
             {glm::vec3(0.5f, 0.5f, 5.f), glm::vec3(0.1f, 0.9f, 12.f), glm::vec3(1.f, 0.f, 1.f)}) {
            glm::vec3 world = cam->ViewportToWorldPoint(vp);
            glm::vec3 back = cam->WorldToViewportPoint(world);
            EXPECT_NEAR(back.x, vp.x, 1e-4f) << (ortho ? "ortho" : "perspective");
            EXPECT_NEAR(back.y, vp.y, 1e-4f);
            EXPECT_NEAR(back.z, vp.z, 1e-3f);
        }
        // The middle of the viewport looks straight ahead in both projections, so the ray follows
        // the node's forward axis and the dot product is 1.
        Camera::Ray ray = cam->ViewportPointToRay({0.5f, 0.5f});
        EXPECT_NEAR(glm::dot(ray.direction, cam->GetNode().Forward()), 1.f, 1e-4f);
    }
    // The orthographic half-height is the size: the top edge is 4 above the centre.
    Camera* ortho = MakeCamera({0, 0, 0});
    ortho->isOrthographic = true;
    ortho->orthographicSize = 4.f;
    EXPECT_NEAR(ortho->ViewportToWorldPoint({0.5f, 1.f, 3.f}).y, 4.f, 1e-4f);
}

TEST_F(CameraTest, MainCameraIsTheMarkedOne) {
    Camera* other = MakeCamera({0, 0, 0}, "Other");
    // Being the only camera is not enough: while none is marked the answer is null.
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* player = MakeCamera({0, 0, 0}, "Player");
    player->isMain = true;
    EXPECT_EQ(Camera::Main(), player);
    // A disabled camera loses the role although isMain stays set, and the unmarked one does not
    // step in for it.
    player->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    // The tag on the object marks a camera just as the flag does.
    other->GetObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), other);
}

TEST_F(CameraTest, RenderTextureOnDemandKeepsTheCameraTarget) {
    Camera* cam = MakeCamera();
    cam->backgroundColor = {1.f, 0.f, 0.f, 1.f};
    MakeBox({0, 0, 0});
    auto rt = RenderTexture::Create(1280 / 2, 720 / 2);
    EXPECT_EQ(rt->DepthBits(), 16);
    Renderer::RenderInto(*cam, rt);
    EXPECT_EQ(cam->targetTexture, nullptr) << "the camera's own target is restored";
    // Drawing on demand happens outside a frame and is recorded in a list of its own, with the
    // newest view at the back.
    ASSERT_FALSE(Null().OnDemandViews().empty());
    const auto& v = Null().OnDemandViews().back();
    EXPECT_EQ(v.target, rt.get());
    // While the texture is the target, the camera's full rect is measured on the texture.
    EXPECT_EQ(v.pixelRect, glm::ivec4(0, 0, 640, 360));
    EXPECT_EQ(v.draws.size(), 1u);

    auto pixels = rt->ReadPixels();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->Width(), 640);
    EXPECT_EQ(pixels->Height(), 360);
    // Red 1.0 reads back as 255 in eight bits. The second pixel below is the last in both
    // directions, so the background has to reach the far corner.
    EXPECT_EQ(pixels->GetPixel(10, 10), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(pixels->GetPixel(639, 359), glm::u8vec4(255, 0, 0, 255));

    // A camera with its own target draws into it every frame, before the screen cameras.
    Camera* screen = MakeCamera({0, 0, -5}, "Screen");
    cam->targetTexture = rt;
    Frames(1);
    ASSERT_EQ(Null().LastFrame().views.size(), 2u);
    EXPECT_EQ(Null().LastFrame().views[0].target, rt.get());
    EXPECT_EQ(Null().LastFrame().views[1].camera, screen);
}

} // namespace
