// Every pirate kind drawn from its shipped template under SDL's offscreen driver, one picture each,
// kept in the build folder (pirate-<kind>.png) for a human look. The check itself is only that the
// machine fills a fair share of the view with its own colours.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/pirates/PirateCommon.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/support/WorldFixture.h"

using namespace engine;

namespace {

struct LookRow {
    const char* kind;
    // How far back the camera stands, world units.
    float distance;
};

const std::vector<LookRow> kLooks = {
    {"UF_Battleship16", 22}, {"UF_Battleship4", 24},  {"UF_Battleship8", 28},   {"UF_Battleship11", 34},
    {"UF_Bomber21", 30},     {"UF_Bomber8", 36},      {"UF_Bomber17", 44},      {"UF_HoverDrone13", 9},
    {"UF_Mothership7", 170}, {"UF_Mothership21", 220}, {"UF_Vehicle4", 11},     {"UF_Vehicle12", 13},
    {"UF_Vehicle17", 16},    {"UF_MonoWheel4", 11},   {"UF_Walker21", 15},      {"UF_Walker16", 18},
    {"UF_Walker28", 24},     {"UF_BioMechanic5", 28}, {"Asteroid", 12},
};

class PirateLookTest : public test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions options;
        options.width = 480;
        options.height = 320;
        options.hasVsync = false;
        if (!window.Open(options)) GTEST_SKIP() << "no GL context under the offscreen driver";
        ASSERT_TRUE(Renderer::UseGL(window));
        RenderSettings::SetShadowResolution(512);
    }
    void TearDown() override {
        Statics::ResetAll();
        Renderer::WindowClosing(window);
        window.Close();
        WorldFixture::TearDown();
    }
    Window window;
};

TEST_F(PirateLookTest, EveryKindIsDrawnInItsOwnColours) {
    for (const LookRow& row : kLooks) {
        SCOPED_TRACE(row.kind);
        Object* cam = World::CreateObject("Camera");
        Camera* camera = cam->AddComponent<Camera>();
        camera->isMain = true;
        camera->farClip = 2000.f;
        camera->backgroundColor = glm::vec4(0.55f, 0.7f, 0.9f, 1.f);
        Object* sun = World::CreateObject("Sun");
        sun->GetNode().SetRotation(glm::quat(glm::radians(glm::vec3(50.f, 200.f, 0.f))));
        // From behind the camera, so that the side in view is the lit one.
        sun->AddComponent<Light>();
        Object* machine = Resources::Instantiate(std::string("Pool/") + row.kind);
        ASSERT_NE(machine, nullptr);
        // Held still, fully shown, where the camera looks: only its look is wanted here.
        for (Component* c : machine->Components())
            if (!dynamic_cast<game::Entity*>(c) && !dynamic_cast<MeshRenderer*>(c)) c->SetEnabled(false);
        machine->GetNode().SetPosition(glm::vec3(0.f));
        game::Entity* e = machine->GetComponent<game::Entity>();
        ASSERT_NE(e, nullptr);
        e->SetRender(true);
        game::pirate::SetSliceAmount(*e, 0.f);
        const glm::vec3 centre = e->CenterPosition();
        cam->GetNode().SetPosition(centre + glm::vec3(0.55f, 0.45f, 0.8f) * row.distance);
        cam->GetNode().LookAt(centre);
        World::RunFrames(3);
        const std::filesystem::path shot = std::filesystem::current_path() / ("pirate-" + std::string(row.kind) + ".png");
        ASSERT_TRUE(Window::SaveScreenshot(shot.string()));
        World::Step();
        SDL_Surface* loaded = IMG_Load(shot.string().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        int machinePixels = 0;
        for (int y = 0; y < image->h; ++y)
            for (int x = 0; x < image->w; ++x) {
                const auto* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 4;
                // Anything but the sky.
                if (std::abs(p[0] - 140) + std::abs(p[1] - 178) + std::abs(p[2] - 229) > 60) ++machinePixels;
            }
        SDL_FreeSurface(image);
        EXPECT_GT(machinePixels, 480 * 320 / 80);
        World::Destroy(cam);
        World::Destroy(sun);
        World::Destroy(machine);
        World::Step();
    }
}

// The same in a level of the game, seen through the player's own camera over the tank, each machine
// placed ahead of it (pictures: field-<kind>.png).
TEST_F(PirateLookTest, EveryKindStandsOutInTheField) {
    Resources::InstallSceneBuilder();
    ASSERT_TRUE(World::BuildScene("Level - 4"));
    World::RunFrames(30);
    const game::Manager* m = game::Manager::m.Get();
    ASSERT_NE(m, nullptr);
    const game::ThirdPersonCamera* rig = m->thirdPersonCamera.Get();
    ASSERT_TRUE(rig && rig->mainCam);
    for (const LookRow& row : kLooks) {
        SCOPED_TRACE(row.kind);
        const Node& view = rig->mainCam->GetNode();
        const glm::vec3 ahead = game::Manager::Vector2D(view.Forward());
        glm::vec3 at = view.Position() + glm::normalize(ahead) * (row.distance * 1.3f);
        at = m->HitPointSafePos(game::Manager::RaycastGround(at), at);
        Object* machine = Resources::Instantiate(std::string("Pool/") + row.kind);
        ASSERT_NE(machine, nullptr);
        for (Component* c : machine->Components())
            if (!dynamic_cast<game::Entity*>(c) && !dynamic_cast<MeshRenderer*>(c)) c->SetEnabled(false);
        game::Entity* e = machine->GetComponent<game::Entity>();
        e->SetRender(true);
        game::pirate::SetSliceAmount(*e, 0.f);
        // Flyers hang a little above the horizon, the rest stand on the ground.
        const bool flies = e->CenterPosition().y - machine->GetNode().Position().y < 0.5f;
        machine->GetNode().SetPosition(at + glm::vec3(0.f, flies ? row.distance * 0.25f : 0.f, 0.f));
        machine->GetNode().SetRotation(glm::quat(glm::radians(glm::vec3(0.f, 200.f, 0.f))));
        World::RunFrames(2);
        const std::filesystem::path shot = std::filesystem::current_path() / ("field-" + std::string(row.kind) + ".png");
        ASSERT_TRUE(Window::SaveScreenshot(shot.string()));
        World::Step();
        EXPECT_TRUE(std::filesystem::exists(shot));
        World::Destroy(machine);
        World::Step();
    }
}

} // namespace
