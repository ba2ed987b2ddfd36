// One level frame in a real window under SDL's offscreen driver, with everything this game draws
// over the fight: the radar with its blips and rings, the markers over units and an incoming missile,
// the turret's beam, a blast, and the three side panels. The screenshot is kept in the build folder
// for a human look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "game/core/pools/PoolManager.h"
#include "game/player/TIEntity.h"
#include "game/player/TIManager.h"
#include "game/screens/CanvasSideNotice.h"
#include "game/screens/CanvasSideWarning.h"
#include "tests/game/player/MissileFixture.h"

using engine::World;
using game::Manager;

namespace {

class CombatLookTest : public test::MissileFixture {
protected:
    void SetUp() override {
        MissileFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::WindowOptions options;
        options.width = 1280;
        options.height = 720;
        options.hasVsync = false;
        if (!window.Open(options)) GTEST_SKIP() << "no GL context under the offscreen driver";
        ASSERT_TRUE(engine::Renderer::UseGL(window));
        engine::RenderSettings::SetShadowResolution(512);
    }
    void TearDown() override {
        engine::Statics::ResetAll();
        engine::Renderer::WindowClosing(window);
        window.Close();
        MissileFixture::TearDown();
    }
    engine::Window window;
};

TEST_F(CombatLookTest, TheFightIsDrawnWithRadarMarkersBeamBlastAndSidePanels) {
    Level();
    const glm::vec3 at = tank()->t->Position();
    game::PoolManager* pools = Manager::pool.Get();
    std::vector<game::Entity*> units;
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = at + ViewForward() * (40.f + 15.f * static_cast<float>(i)) +
                            ViewRight() * (static_cast<float>(i) * 9.f - 14.f);
        engine::Object* o = pools->Get(game::Pool::Soldier).Spawn(p, engine::math::Identity());
        if (game::Entity* e = o ? o->GetComponent<game::Entity>() : nullptr) units.push_back(e);
    }
    ASSERT_FALSE(units.empty());
    game::Entity* launcher = Launcher(at + ViewForward() * 130.f + glm::vec3(0.f, 30.f, 0.f));
    const glm::vec3 from = at + ViewForward() * 110.f + ViewRight() * 20.f + glm::vec3(0.f, 20.f, 0.f);
    game::Missile* incoming = Launch(launcher, hull(), from, hull()->CenterPosition() - from, false);
    ASSERT_NE(incoming, nullptr);
    incoming->speed = 8;
    Launch(hull(), units.back(), tank()->missilePoint[0]->Position(),
           ViewForward() + glm::vec3(0.f, 0.3f, 0.f), true, 4);
    hull()->Damaged(nullptr, 23.f, glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f), false);
    Manager::GetCanvasSideWarning()->Add(units.front());
    Manager::GetCanvasSideNotice()->Init(10.f, "INCOMING", "Pirate missiles inbound.\nTurrets engaged.", {});
    Manager::SetRadarCircle(glm::vec4(1.f, 0.f, 0.f, 1.f), at + ViewRight() * 200.f, 1.f, 2.5f, 0, 0.6f,
                            nullptr, false);
    Frames(34);
    // A blast in its first tenth of a second, when it is at its brightest.
    pools->Get(game::Pool::MissileExplosion)
        .Spawn(at + ViewForward() * 45.f + ViewRight() * 14.f, engine::math::Identity());
    Frames(6);
    const std::filesystem::path shot = std::filesystem::current_path() / "combat-look.png";
    ASSERT_TRUE(engine::Window::SaveScreenshot(shot.string()));
    World::Step();
    EXPECT_FALSE(Logged("engine: GL error")) << testing::PrintToString(FullLog());
    EXPECT_TRUE(incoming->isBeingLockedOn) << "the turret holds its beam on it";
    EXPECT_TRUE(game::TIManager::HasNearTarget());
}

} // namespace
