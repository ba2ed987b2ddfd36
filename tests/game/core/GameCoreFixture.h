#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Weakspot.h"
#include "tests/support/WorldFixture.h"

namespace test {

// A scene's manager and units made in code. Units are built in one batch so that their template
// values are in place before their creation runs, as they would be from data.
class GameCoreFixture : public WorldFixture {
protected:
    using SceneType = game::Manager::SceneType;

    // Back to a fresh process between the rows of a table, as between tests.
    // The templates written so far stay.
    void Restart() {
        engine::Statics::ResetAll();
        engine::Clock::UseFixedDelta(1.0 / 60.0);
        engine::Random::Seed(12345);
        engine::Log::StartCapture();
        if (hasDataRoot) engine::Resources::SetDataRoot(tempDir / "data");
    }

    // A template under a data root of this test's own (the reset between tests forgets the root).
    void WriteTemplate(const std::string& path, const std::string& json) {
        const std::filesystem::path root = tempDir / "data";
        if (!hasDataRoot) {
            hasDataRoot = true;
            std::filesystem::create_directories(root);
            engine::Resources::SetDataRoot(root);
        }
        const std::filesystem::path file = root / "templates" / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << json;
    }

    static game::Manager* MakeManager(SceneType type = SceneType::Game,
                                      const std::function<void(game::Manager&)>& setup = {}) {
        engine::World::BeginBatch();
        engine::Object* o = engine::World::CreateObject("Manager");
        game::Manager* manager = o->AddComponent<game::Manager>();
        manager->type = type;
        if (setup) setup(*manager);
        engine::World::EndBatch();
        return manager;
    }

    struct UnitRecipe {
        std::string name = "Unit";
        game::Faction faction = game::Faction::Bug;
        glm::vec3 position{0.f};
        float curHp = 100.f;
        // Creatures are not on the ground until they have climbed out; the tests mostly want them out.
        bool isGrounded = true;
        // Weak spots as (hp, size, local position).
        struct Spot {
            float hp = 50.f;
            int size = 0;
            glm::vec3 offset{0.f};
        };
        std::vector<Spot> spots;
        std::function<void(game::Entity&)> setup;
    };

    static game::Entity* MakeUnit(const UnitRecipe& recipe) {
        engine::World::BeginBatch();
        engine::Object* o = engine::World::CreateObject(recipe.name);
        o->GetNode().SetPosition(recipe.position);
        game::Entity* unit = o->AddComponent<game::Entity>();
        unit->faction = recipe.faction;
        unit->curHp = recipe.curHp;
        int n = 0;
        for (const UnitRecipe::Spot& s : recipe.spots) {
            engine::Object* child = engine::World::CreateObject("Spot" + std::to_string(n++), &o->GetNode());
            child->GetNode().SetLocalPosition(s.offset);
            auto* ws = child->AddComponent<game::Weakspot>();
            ws->hp = s.hp;
            ws->size = s.size;
        }
        if (recipe.setup) recipe.setup(*unit);
        engine::World::EndBatch();
        if (recipe.isGrounded) unit->isGrounded = true;
        return unit;
    }

    // Made and registered, as a spawn from a pool does it.
    static game::Entity* Spawn(const UnitRecipe& recipe) {
        game::Entity* unit = MakeUnit(recipe);
        unit->OnPoolInit();
        return unit;
    }

    static UnitRecipe Bug(std::string name, glm::vec3 position = glm::vec3(0.f)) {
        UnitRecipe s;
        s.name = std::move(name);
        s.position = position;
        return s;
    }
    static UnitRecipe Tank(glm::vec3 position = glm::vec3(0.f)) {
        UnitRecipe s;
        s.name = "Tank";
        s.faction = game::Faction::Military;
        s.position = position;
        return s;
    }

    bool hasDataRoot = false;
};

} // namespace test
