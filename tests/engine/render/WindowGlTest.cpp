// Real GL frames under SDL's offscreen driver (llvmpipe, no X server). Scenes are tiny: software
// rasterising is slow. Skipped where no GL context can be made, and failed there when CI is set.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "tests/support/NoGl.h"
#include "tests/engine/render/RenderTestScene.h"

using namespace engine;

namespace {

// Replaces the fixture's null renderer with a GL one on a 160 x 90 window. The shared scene
// builders work unchanged, but results are now read from screenshots and renderer statistics, not
// from Null().
class WindowGlTest : public test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The last argument 0 keeps a driver that the environment has already chosen. The variable
        // has to be set before Open, and it stays set for the whole process afterwards.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = std::make_unique<Window>();
        WindowOptions options;
        options.width = 160;
        options.height = 90;
        options.hasVsync = false;
        // Taken from the member, so a derived fixture must set isGlesPreferred before it calls
        // this SetUp.
        options.isGlesPreferred = isGlesPreferred;
        if (!window->Open(options)) IRONHULL_NO_GL("no GL context under the offscreen driver");
        ASSERT_TRUE(Renderer::UseGL(*window))
            << "the GL backend did not start: " << testing::PrintToString(FullLog());
        RenderSettings::SetShadowResolution(256);
    }

    void TearDown() override {
        // The window goes first, while the world still exists, and the check then sees the
        // fallback. GoogleTest calls TearDown after a skipped SetUp too, so this also runs when no
        // window could be opened.
        window.reset();
        EXPECT_FALSE(Renderer::IsGL()) << "closing the window falls back to the null renderer";
        RenderFixture::TearDown();
    }

    // GL and shader errors are found in the log, so a test that draws must ask for them; a wrong
    // frame is not the only sign of trouble.
    bool HasGlTrouble() const { return Logged("engine: GL error") || Logged("engine: shader"); }

    std::unique_ptr<Window> window;
    bool isGlesPreferred = false;
};

// The same frame in a 3.3 core context and in the ES 3.0 context phones get.
class WindowGlContextTest : public WindowGlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Set before the base SetUp, because that is where the context is created.
        isGlesPreferred = GetParam();
        WindowGlTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it has to be
        // looked for here before the window is questioned.
        if (!IsSkipped() && !HasFatalFailure()) {
            EXPECT_EQ(window->IsGles(), GetParam()) << window->GlVersion();
        }
    }
};

// The screenshot as RGBA bytes, or null when it was not written.
SDL_Surface* LoadShot(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    // On a little-endian machine ABGR8888 lies in memory as the bytes R, G, B, A, the order
    // PixelOf reads. The caller owns the converted surface and frees it.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    return shot;
}

glm::u8vec4 PixelOf(SDL_Surface* s, int x, int y) {
    // Rows are pitch bytes apart, which may be more than width times 4. Row 0 is the top of the
    // picture.
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_P(WindowGlContextTest, BoxAtPlusXShowsInTheRightHalfWithEveryEffectOn) {
    // Opening the window has replaced the fixture's 1280 x 720 with the real drawable size.
    EXPECT_EQ(Screen::Width(), window->DrawableWidth());
    Camera* cam = MakeCamera({0, 0, -6});
    cam->backgroundColor = {0.1f, 0.1f, 0.3f, 1.f};
    cam->bloom.isEnabled = true;
    Object* sun = World::CreateObject("Directional Light");
    sun->GetNode().SetEulerAngles({50.f, 30.f, 0.f});
    sun->AddComponent<Light>();
    // Unlit, so that the sun and shadows can't darken the red below the threshold used for
    // counting. It is the only red object; the rest of the world stands on the left or is grey.
    MakeBox({2, 0, 0}, Material::Create(ShaderKind::Unlit, {1, 0, 0, 1}));
    MakeBox({-2, -1.5f, 1}, Material::Create(ShaderKind::Lit, {0.6f, 0.6f, 0.6f, 1}))
        ->GetNode()
        .SetLocalScale({3, 0.2f, 3});
    auto dissolve = Material::Create(ShaderKind::Dissolve, {0.6f, 0.6f, 0.6f, 1});
    dissolve->SetFloat("_SliceAmount", 0.5f);
    MakeBox({-2, 1, 1}, dissolve);
    Object* smoke = World::CreateObject("Smoke");
    smoke->GetNode().SetPosition({-2, 0, 0});
    smoke->AddComponent<ParticleSystem>()->burstCount = 5;
    auto* beam = World::CreateObject("Beam")->AddComponent<LineRenderer>();
    beam->SetPosition(0, {-3, 0, 0});
    beam->SetPosition(1, {-1, 1, 0});
    ScreenQuad corner;
    corner.rect = {0, 0, 20, 20};
    corner.color = {1, 1, 0, 1};
    ScreenDraw::Queue(corner);

    const std::string path = (tempDir / "frame.png").string();
    // Asked for before the frame runs: the call only notes the path, and the next frame writes the
    // picture.
    ASSERT_TRUE(Window::SaveScreenshot(path));
    Frames(1);
    EXPECT_FALSE(HasGlTrouble()) << testing::PrintToString(FullLog());

    SDL_Surface* shot = LoadShot(path);
    ASSERT_NE(shot, nullptr) << "the screenshot was not written";
    ASSERT_EQ(shot->w, 160);
    ASSERT_EQ(shot->h, 90);
    int redLeft = 0, redRight = 0, distinct = 0;
    // The centre pixel is the reference for the uniformity check: more than 500 of the 14400
    // pixels must differ from it.
    const glm::u8vec4 first = PixelOf(shot, 80, 45);
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) {
            glm::u8vec4 p = PixelOf(shot, x, y);
            if (p != first) ++distinct;
            if (p.r > 200 && p.g < 80 && p.b < 80) (x < shot->w / 2 ? redLeft : redRight)++;
        }
    // A mirrored picture would put the red box in the left half, so the left must hold no red at
    // all.
    EXPECT_EQ(redLeft, 0);
    EXPECT_GT(redRight, 100);
    EXPECT_GT(distinct, 500) << "the frame is nearly uniform";
    // The screen quad is drawn over the top-left corner, in pixels from the top left.
    glm::u8vec4 quadPixel = PixelOf(shot, 5, 5);
    EXPECT_GT(quadPixel.r, 240);
    EXPECT_GT(quadPixel.g, 240);
    EXPECT_LT(quadPixel.b, 20);
    // The yellow quad has no blue while the background has some. If the picture were upside down,
    // the quad would cover the bottom left and the two corners would differ.
    EXPECT_EQ(PixelOf(shot, 5, 85).b, PixelOf(shot, 155, 85).b) << "only the top-left corner is covered";
    SDL_FreeSurface(shot);
}

// Boxes, spheres and cylinders of one unlit kind go out in one call; each copy still stands where it
// should in its own colour.
TEST_P(WindowGlContextTest, MeshesOfOneKindDrawnTogetherEachShowTheirOwnPlaceAndColour) {
    Camera* cam = MakeCamera({0, 0, -10});
    cam->backgroundColor = {0, 0, 0, 1};
    const PrimitiveType types[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Cylinder,
                                   PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Cylinder};
    std::vector<std::pair<glm::vec3, glm::u8vec4>> expected;
    for (int i = 0; i < 6; ++i) {
        // Three columns at x = -4, 0 and 4, with parts 0 to 2 in the upper row and 3 to 5 in the
        // lower. Each mesh type therefore appears once in each row.
        const glm::vec3 at(static_cast<float>(i % 3) * 4.f - 4.f, i < 3 ? 1.5f : -1.5f, 0.f);
        // No two parts share a colour: part 0 is (35, 230, 60) and part 5 is (235, 55, 255). An
        // instance given another one's colour or place is thus noticed.
        const glm::u8vec4 colour(static_cast<uint8_t>(40 * i + 35), static_cast<uint8_t>(230 - 35 * i),
                                 static_cast<uint8_t>(i % 2 ? 255 : 60), 255);
        Object* o = World::CreateObject("Part");
        o->GetNode().SetPosition(at);
        o->AddComponent<MeshRenderer>(Mesh::Primitive(types[i]),
                                      Material::Create(ShaderKind::Unlit, glm::vec4(colour) / 255.f));
        expected.emplace_back(at, colour);
    }
    const std::string path = (tempDir / "meshes.png").string();
    ASSERT_TRUE(Window::SaveScreenshot(path));
    Frames(1);
    // Two copies each of three meshes make three batches, though every part has a material of its
    // own. All three batches then go out in a single mesh draw.
    EXPECT_EQ(Renderer::LastStats().batches, 3);
    EXPECT_EQ(Renderer::LastStats().meshDraws, 1);
    EXPECT_FALSE(HasGlTrouble()) << testing::PrintToString(FullLog());
    SDL_Surface* shot = LoadShot(path);
    ASSERT_NE(shot, nullptr) << "the screenshot was not written";
    for (size_t i = 0; i < expected.size(); ++i) {
        const glm::vec3 p = cam->WorldToScreenPoint(expected[i].first);
        // Screen points count from the bottom left; the picture's rows from the top.
        const glm::u8vec4 seen = PixelOf(shot, static_cast<int>(p.x), shot->h - 1 - static_cast<int>(p.y));
        // An exact match can be asked for because the parts are opaque and unlit, and a byte
        // divided by 255 comes back as the same byte.
        EXPECT_EQ(glm::ivec4(seen), glm::ivec4(expected[i].second)) << "part " << i;
    }
    SDL_FreeSurface(shot);
}

// Textured quads with flat colours between them: each flat quad joins its neighbour's draw and reads
// no texture, and each textured quad still shows its own.
TEST_P(WindowGlContextTest, FlatQuadsJoinTexturedDrawsAndEveryQuadShowsItsOwnColour) {
    MakeCamera({0, 0, -6})->backgroundColor = {0, 0, 0, 1};
    std::vector<glm::u8vec4> expected;
    // Each round fills 16 pixels, 8 textured and 8 flat, so ten rounds cover the width of 160
    // without overlap.
    for (int i = 0; i < 10; ++i) {
        const glm::u8vec4 colour(static_cast<uint8_t>(25 * i), static_cast<uint8_t>(250 - 25 * i),
                                 static_cast<uint8_t>((97 * i) % 256), 255);
        ScreenQuad q;
        q.rect = {static_cast<float>(16 * i), 0, 8, 90};
        q.texture = std::make_shared<Texture>(2, 2, colour);
        ScreenDraw::Queue(q);
        expected.push_back(colour);
        ScreenQuad flat;
        flat.rect = {static_cast<float>(16 * i + 8), 0, 8, 90};
        flat.color = glm::vec4(0.2f, 0.6f, 1.f, 1.f);
        ScreenDraw::Queue(flat);
        // The flat colour in bytes: 0.2 x 255 = 51, 0.6 x 255 = 153 and 1 x 255 = 255.
        expected.push_back(glm::u8vec4(51, 153, 255, 255));
    }
    const std::string path = (tempDir / "quads.png").string();
    ASSERT_TRUE(Window::SaveScreenshot(path));
    Frames(1);
    // Twenty quads use ten different textures, and each flat quad joins the textured one before
    // it, which leaves ten draws.
    EXPECT_EQ(Renderer::LastStats().screenQuadBatches, 10);
    EXPECT_FALSE(HasGlTrouble()) << testing::PrintToString(FullLog());
    SDL_Surface* shot = LoadShot(path);
    ASSERT_NE(shot, nullptr) << "the screenshot was not written";
    // Samples the middle of each 8 pixel strip, at x = 4, 12, 20 and so on, away from the edges
    // where neighbours meet.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(PixelOf(shot, static_cast<int>(8 * i + 4), 45), expected[i]) << "quad " << i;
    SDL_FreeSurface(shot);
}

INSTANTIATE_TEST_SUITE_P(WindowContexts, WindowGlContextTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             // GoogleTest needs a unique name of letters, digits or underscores
                             // for each parameter.
                             return info.param ? std::string("Gles") : std::string("Core");
                         });

TEST_F(WindowGlTest, RenderTextureReadsBackAtItsOwnSize) {
    Camera* cam = MakeCamera({0, 0, -4});
    cam->backgroundColor = {0.f, 1.f, 0.f, 1.f};
    MakeBox({0, 0, 0}, Material::Create(ShaderKind::Unlit, {0, 0, 1, 1}));
    auto rt = RenderTexture::Create(64, 32);
    // Draws the camera at once, without a Frames call, so the pixels can be read straight away.
    Renderer::RenderInto(*cam, rt);
    auto pixels = rt->ReadPixels();
    ASSERT_EQ(pixels->Width(), 64);
    ASSERT_EQ(pixels->Height(), 32);
    // A corner shows the green background and the centre shows the blue box, so the picture was
    // both cleared and drawn at 64 x 32.
    EXPECT_EQ(pixels->GetPixel(1, 1), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(pixels->GetPixel(32, 16), glm::u8vec4(0, 0, 255, 255));
    // The camera is left without a target, so later frames do not go into the texture.
    EXPECT_EQ(cam->targetTexture, nullptr);
    EXPECT_FALSE(HasGlTrouble()) << testing::PrintToString(FullLog());
}

// The event pump hands keys to Input and quits the world itself; the window sees F11 and quit on its
// own, from SDL's event stream.
TEST_F(WindowGlTest, F11TogglesFullscreenAndQuitClosesWithoutThePump) {
    MakeCamera();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F11;
    // The event carries the id of this window, as a real key press would.
    key.key.windowID = SDL_GetWindowID(window->Handle());
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    Frames(1);
    EXPECT_TRUE(window->IsFullscreen());
    EXPECT_EQ(Screen::Width(), window->DrawableWidth()) << "the new size reaches Screen";
    // SDL_PushEvent copies the event, so the same struct can be sent again. No key release comes
    // between the two presses; each one toggles.
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    Frames(1);
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(Screen::Width(), window->DrawableWidth());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // No frame runs between the push and this check, so the quit must take effect without one.
    EXPECT_FALSE(Window::IsOpen());
    // Removes the events still in SDL's queue, the quit among them, so that a later test does not
    // receive them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Opens no window in SetUp, because WindowGlTest would first ask for the offscreen driver, the
// very thing the test below must do without.
class WindowTest : public test::RenderFixture {};

// Without a display SDL quietly falls back to its offscreen driver; a player would get a window that
// nobody can see, so the window refuses unless that driver was asked for.
TEST_F(WindowTest, RefusesAnInvisibleWindowUnlessOffscreenWasAskedFor) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is available";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string before unsetenv, since the pointer from getenv may not stay valid once
    // the environment changes.
    const std::string saved = asked ? asked : "";
    unsetenv("SDL_VIDEODRIVER");
    Window w;
    const bool opened = w.Open();
    w.Close();
    // Put back before the checks, so that later tests in this process find the driver they had.
    if (!saved.empty()) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(Logged("engine: no display available")) << testing::PrintToString(FullLog());
    EXPECT_FALSE(Window::IsOpen());
    // With no window open, a screenshot request is turned down at once.
    EXPECT_FALSE(Window::SaveScreenshot((tempDir / "none.png").string()));
}

} // namespace
