// Each elite in a real level, drawn in one real frame under SDL's offscreen driver in front of the
// tank's camera. The screenshots are kept in the build folder ("elite <kind>.png") for a human look.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/units/Entity.h"
#include "game/player/Satelite.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/support/WorldFixture.h"

namespace {

class EliteLookTest : public test::WorldFixture {
protected:
    // The order matters: the driver is chosen before the window opens, the renderer needs the
    // window's context, and the scene builder is installed before a test calls BuildScene.
    void SetUp() override {
        WorldFixture::SetUp();
        // The final 0 keeps a driver that the environment already names.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowOptions options;
        options.width = 960;
        options.height = 540;
        options.hasVsync = false;
        // A skip leaves SetUp and passes over the test body, but TearDown still runs, so it also
        // meets a window that did not open.
        if (!window.Open(options)) GTEST_SKIP() << "no GL context under the offscreen driver";
        ASSERT_TRUE(engine::Renderer::UseGL(window));
        engine::RenderSettings::SetShadowResolution(512);
        engine::Resources::InstallSceneBuilder();
    }
    // Runs against the order of SetUp: statics are reset while the window is still open, the
    // renderer hears of the closing before it happens, and the base fixture goes last.
    void TearDown() override {
        engine::Statics::ResetAll();
        engine::Renderer::WindowClosing(window);
        window.Close();
        WorldFixture::TearDown();
    }
    // Pixels of the weak spots' amber glow in the picture.
    static int AmberPixels(const std::filesystem::path& shot) {
        // A picture that cannot be loaded or converted gives -1, which fails the caller's check
        // for more than 40 just as a picture without amber does.
        SDL_Surface* loaded = IMG_Load(shot.string().c_str());
        if (!loaded) return -1;
        // RGBA32 fixes the byte order to red, green, blue, alpha on any machine. Without the
        // conversion the indices below would depend on how the PNG was stored.
        SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!image) return -1;
        int n = 0;
        for (int y = 0; y < image->h; ++y)
            for (int x = 0; x < image->w; ++x) {
                // Rows are stepped by pitch, since a surface may pad its rows beyond width times
                // 4.
                const auto* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 4;
                // A pixel of (240, 150, 30) counts. White fails on green and blue, and a yellow of
                // (255, 200, 0) fails on green, which has to stay under 190.
                if (p[0] > 220 && p[1] > 120 && p[1] < 190 && p[2] < 70) ++n;
            }
        SDL_FreeSurface(image);
        return n;
    }
    engine::Window window;
};

TEST_F(EliteLookTest, EachEliteStandsInFrontOfTheTankWithItsWeakSpotsGlowing) {
    ASSERT_TRUE(engine::World::BuildScene("Level - 4")) << testing::PrintToString(FullLog());
    // The HUD comes up a second into the level.
    Frames(80);
    struct Row {
        game::Pool pool;
        const char* name;
        float distance;
    };
    const Row rows[] = {
        {game::Pool::Karkinus, "Karkinus", 42.f},     {game::Pool::Kraken, "Kraken", 55.f},
        {game::Pool::Tyranopode, "Tyranopode", 48.f}, {game::Pool::Tuauk, "Tuauk", 15.f},
        {game::Pool::Deinolithe, "Deinolithe", 38.f}, {game::Pool::Scorpid, "Scorpid", 32.f},
    };
    for (const Row& row : rows) {
        game::Manager* m = game::Manager::m.Get();
        ASSERT_NE(m, nullptr);
        const game::ThirdPersonCamera* rig = m->thirdPersonCamera.Get();
        ASSERT_TRUE(rig && rig->mainCam);
        const engine::Node& view = rig->mainCam->GetNode();
        glm::vec3 ahead = view.Forward();
        // Without the height the vector is shorter than 1, so it is normalised again. A view of
        // (0, -0.6, 0.8) flattens to a length of 0.8, and a distance of 42 would otherwise shrink
        // to 33.6.
        ahead.y = 0.f;
        ahead = glm::normalize(ahead);
        const glm::vec3 at = game::Manager::Vector2D(view.Position()) + ahead * row.distance;
        // Facing the camera, three quarters on.
        const glm::quat facing = glm::angleAxis(glm::radians(150.f), glm::vec3(0.f, 1.f, 0.f)) *
                                 glm::quatLookAtLH(ahead, glm::vec3(0.f, 1.f, 0.f));
        engine::Object* elite = game::Manager::GetPool()->Get(row.pool).Spawn(at, facing);
        ASSERT_NE(elite, nullptr) << row.name;
        game::Entity* e = elite->GetComponent<game::Entity>();
        // Set by hand because no crawl is started here that would bring the creature to the
        // ground.
        e->isGrounded = true;
        Frames(3);
        const std::filesystem::path shot = std::filesystem::current_path() / ("elite " + std::string(row.name) + ".png");
        ASSERT_TRUE(engine::Window::SaveScreenshot(shot.string()));
        // The call above only asks for a picture; this frame produces it. Counting earlier would
        // find no file, or one left by a previous run.
        Frames(1);
        // 40 out of 960 x 540, or 518400 pixels: enough to tell a glow from a few stray dots.
        EXPECT_GT(AmberPixels(shot), 40) << row.name << ": its weak spots should be seen glowing";
        // Each elite goes, with a frame to clear it, before the next is spawned, so its weak spots
        // cannot add amber to the following picture.
        engine::World::Destroy(elite);
        Frames(1);
    }
    EXPECT_FALSE(Logged("engine: GL error")) << testing::PrintToString(FullLog());
}

// Both pictures are for the eye: no pixel is counted here. What the test itself checks is that the
// strike kills its target and that drawing logs no GL error.
TEST_F(EliteLookTest, TheStrikesButtonAndItsLaserReadAtAGlance) {
    ASSERT_TRUE(engine::World::BuildScene("Level - 4")) << testing::PrintToString(FullLog());
    Frames(80);
    game::Manager* m = game::Manager::m.Get();
    const engine::Node& view = m->thirdPersonCamera->mainCam->GetNode();
    glm::vec3 ahead = view.Forward();
    ahead.y = 0.f;
    const glm::vec3 at = game::Manager::Vector2D(view.Position()) + glm::normalize(ahead) * 90.f;
    engine::Object* elite = game::Manager::GetPool()->Get(game::Pool::Kraken).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(elite, nullptr);
    game::Entity* e = elite->GetComponent<game::Entity>();
    e->isGrounded = true;
    // The target comes first, then the button, then the strike, which takes no argument and so
    // depends on the entity set here.
    game::Satelite::Set(e);
    game::Satelite::ShowButton();
    Frames(30);
    ASSERT_TRUE(engine::Window::SaveScreenshot((std::filesystem::current_path() / "strike button.png").string()));
    // The picture is taken of the next frame drawn.
    Frames(1);
    // The strike is called directly instead of through a press of the button, so no input has to
    // be simulated.
    game::Satelite::UseSatelite();
    Frames(20);
    const std::filesystem::path shot = std::filesystem::current_path() / "strike laser.png";
    ASSERT_TRUE(engine::Window::SaveScreenshot(shot.string()));
    Frames(1);
    EXPECT_FALSE(e->isAlive);
    EXPECT_FALSE(Logged("engine: GL error")) << testing::PrintToString(FullLog());
}

} // namespace
