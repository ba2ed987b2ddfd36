// The whole presentation layer in one real frame under SDL's offscreen driver: a scene built from data
// with ground, models, a shadowing light, particles, a line and a canvas. The screenshot is kept in
// the build folder for a human look.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Renderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "tests/support/NoGl.h"
#include "tests/support/WorldFixture.h"

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

class LookTest : public test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions options;
        options.width = 640;
        options.height = 360;
        options.hasVsync = false;
        if (!window.Open(options)) IRONHULL_NO_GL("no GL context under the offscreen driver");
        ASSERT_TRUE(Renderer::UseGL(window));
        RenderSettings::SetShadowResolution(512);
        Resources::SetDataRoot(std::filesystem::path(IRONHULL_DATA_DIR).parent_path() / "tests" / "look" / "data");
        Resources::InstallSceneBuilder();
    }
    void TearDown() override {
        Statics::ResetAll();
        Renderer::WindowClosing(window);
        window.Close();
        WorldFixture::TearDown();
    }
    Window window;
};

TEST_F(LookTest, SceneFromDataIsDrawnWithModelsInPlaceAndCanvasText) {
    ASSERT_TRUE(World::BuildScene("Look")) << testing::PrintToString(FullLog());
    World::RunFrames(5);
    std::filesystem::path shot = std::filesystem::current_path() / "look.png";
    ASSERT_TRUE(Window::SaveScreenshot(shot.string()));
    World::Step();
    EXPECT_FALSE(Logged("engine: GL error")) << testing::PrintToString(FullLog());

    SDL_Surface* loaded = IMG_Load(shot.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    auto at = [&](int x, int y) {
        const auto* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 4;
        return Rgb{p[0], p[1], p[2]};
    };
    const int w = image->w, h = image->h;

    // Not a uniform image: many distinct colours.
    int distinct = 0;
    Rgb first = at(0, 0);
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            Rgb c = at(x, y);
            if (std::abs(c.r - first.r) + std::abs(c.g - first.g) + std::abs(c.b - first.b) > 30) ++distinct;
        }
    EXPECT_GT(distinct, 200);

    // The red box stands at +X, so its pixels are on the right half of the screen.
    int redLeft = 0, redRight = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = at(x, y);
            if (c.r > 120 && c.g < 80 && c.b < 80) (x < w / 2 ? redLeft : redRight)++;
        }
    EXPECT_GT(redRight, 300);
    EXPECT_LT(redLeft, redRight / 20);

    // The white title text sits at the top centre.
    int white = 0;
    for (int y = 0; y < h / 6; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            Rgb c = at(x, y);
            if (c.r > 230 && c.g > 230 && c.b > 230) ++white;
        }
    EXPECT_GT(white, 100);
    SDL_FreeSurface(image);
}

} // namespace
