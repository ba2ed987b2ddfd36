#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/Pool.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/units/Entity.h"
#include "tests/game/core/GameCoreFixture.h"

namespace test {

// A game scene with the real creature templates and pool root, a flat ground at height 0 and a
// stand-in for the tank: a Military unit set as the scene's user. The tank itself is not made, so
// what a creature does to it shows in the stand-in's hit points alone.
class CreatureFixture : public GameCoreFixture {
protected:
    // Copies templates of the game's own data into this test's data root.
    void UseGameTemplates(std::initializer_list<const char*> paths) {
        for (const char* path : paths) {
            std::ifstream in(std::filesystem::path(IRONHULL_DATA_DIR) / "templates" /
                                 (std::string(path) + ".json"),
                             std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            WriteTemplate(path, text.str());
        }
    }

    void UseCreatureTemplates() {
        UseGameTemplates({"Pool", "Pool/Pawn", "Pool/Slug", "Pool/Scout", "Pool/Hauler", "Pool/Soldier"});
    }

    static engine::Object* Ground(float top = 0.f, float size = 2000.f) {
        engine::Object* o = engine::World::CreateObject("Ground");
        o->SetLayer(engine::Layers::NameToLayer("Ground"));
        o->GetNode().SetPosition({0.f, top - 1.f, 0.f});
        o->AddComponent<engine::BoxCollider>(glm::vec3(size, 2.f, size));
        return o;
    }

    // The manager of a game scene, the ground and the tank's stand-in at `tankAt`.
    game::Entity* Scene(glm::vec3 tankAt = glm::vec3(0.f)) {
        UseCreatureTemplates();
        manager = MakeManager(SceneType::Game);
        Ground();
        UnitSpec spec = Tank(tankAt);
        spec.setup = [](game::Entity& e) { e.size = 2.5f; };
        tank = Spawn(spec);
        manager->user = tank;
        return tank;
    }

    // A creature from its pool, standing where it is put.
    template <class Kind> Kind* SpawnCreature(game::Pool kind, glm::vec3 at) {
        engine::Object* o = game::Manager::GetPool()->Get(kind).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
        return o ? o->GetComponent<Kind>() : nullptr;
    }

    game::Manager* manager = nullptr;
    game::Entity* tank = nullptr;
};

} // namespace test
