#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"
#include "tests/game/core/GameCoreFixture.h"

namespace test {

// A level scene with the game's own "Tank" template, on a 1280 x 720 screen. The game's data is
// linked into a data root of the test's own, so a test can add templates of its own beside it.
class TankFixture : public GameCoreFixture {
protected:
    void SetUp() override {
        GameCoreFixture::SetUp();
        engine::Screen::SetSize(1280, 720);
        LinkGameData();
    }
    void TearDown() override {
        GameCoreFixture::TearDown();
        engine::Screen::Reset();
    }

    // The game's data folders, each linked entry by entry, so templates written by the test land in
    // the test's own folder and never in the game's.
    void LinkGameData() {
        namespace fs = std::filesystem;
        const fs::path game = engine::Resources::DataRoot();
        const fs::path root = tempDir / "data";
        fs::create_directories(root / "templates");
        for (const fs::directory_entry& e : fs::directory_iterator(game / "templates"))
            fs::create_symlink(e.path(), root / "templates" / e.path().filename());
        for (const char* folder : {"audio", "textures", "animations", "scenes"})
            if (fs::exists(game / folder)) fs::create_directory_symlink(game / folder, root / folder);
        hasDataRoot = true;
        engine::Resources::SetDataRoot(root);
    }

    // A level with its manager: the manager makes the tank (and the pool, the score counter...).
    // The first frame runs the start-up of everything.
    game::Tank* StartLevel(SceneType type = SceneType::Game,
                           const std::function<void(game::Manager&)>& setup = {}) {
        manager = MakeManager(type, setup);
        Frames(1);
        return game::Manager::tank.Get();
    }

    // A level on flat ground whose tank stays where it is, so the camera's surroundings do not move.
    game::Tank* StartParked() {
        FlatGround();
        StartLevel();
        tank()->moveSpeed = 0.f;
        tank()->moveSpeedManaged = 0.f;
        return tank();
    }

    game::Tank* tank() const { return game::Manager::tank.Get(); }
    game::ThirdPersonCamera* rig() const { return manager ? manager->thirdPersonCamera.Get() : nullptr; }
    game::Entity* hull() const { return tank() ? tank()->entity.Get() : nullptr; }

    // Level ground at height 0, far wider than any test drives.
    static engine::Object* FlatGround(float height = 0.f) {
        engine::Object* o = engine::World::CreateObject("Flat Ground");
        o->SetLayer(engine::Layers::NameToLayer("Ground"));
        o->GetNode().SetPosition({0.f, height - 0.5f, 0.f});
        o->AddComponent<engine::BoxCollider>(glm::vec3(20000.f, 1.f, 20000.f));
        return o;
    }

    // An enemy unit with a box body of `size` standing at the point, registered as a spawn does.
    static game::Entity* Enemy(glm::vec3 position, float size = 2.f,
                               game::Faction faction = game::Faction::Bug,
                               const std::string& name = "Enemy") {
        UnitRecipe recipe = Bug(name, position);
        recipe.faction = faction;
        recipe.setup = [size, faction](game::Entity& e) {
            engine::Object& o = e.GetObject();
            o.SetLayer(engine::Layers::NameToLayer(faction == game::Faction::Military ? "Military"
                                                   : faction == game::Faction::Pirate ? "Pirate"
                                                                                      : "Bug"));
            o.AddComponent<engine::BoxCollider>(glm::vec3(size));
        };
        return Spawn(recipe);
    }

    // The camera's view direction on the ground plane.
    glm::vec3 ViewForward() const {
        return engine::math::Normalize(game::Manager::Vector2D(rig()->t->Forward()));
    }
    glm::vec3 ViewRight() const {
        return engine::math::Normalize(game::Manager::Vector2D(rig()->t->Right()));
    }
    // The hull's heading on the ground plane.
    glm::vec3 HullForward() const {
        return engine::math::Normalize(game::Manager::Vector2D(tank()->body->Forward()));
    }
    // The point ahead of the gun at its own height, `distance` along the view.
    glm::vec3 AheadOfGun(float distance) const {
        const glm::vec3 muzzle = tank()->shootPoint->Position();
        return glm::vec3(muzzle.x, muzzle.y, muzzle.z) + ViewForward() * distance;
    }

    game::Manager* manager = nullptr;
};

} // namespace test
