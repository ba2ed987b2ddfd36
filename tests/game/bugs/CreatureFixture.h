#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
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

    // The game's own sounds, textures, meshes and clips beside the copied templates: the templates
    // name them, and a reference to a file that is not there is refused when a template loads.
    void UseGameAssets() {
        const std::filesystem::path root = tempDir / "data";
        for (const char* folder : {"audio", "textures", "animations", "meshes", "fonts"}) {
            const std::filesystem::path from = std::filesystem::path(IRONHULL_DATA_DIR) / folder;
            if (std::filesystem::exists(from) && !std::filesystem::exists(root / folder))
                std::filesystem::create_directory_symlink(from, root / folder);
        }
    }

    void UseCreatureTemplates() {
        UseGameTemplates({"Pool", "Pool/Pawn", "Pool/Slug", "Pool/Scout", "Pool/Hauler", "Pool/Soldier",
                          "Pool/Bomber", "Pool/BomberExplosion", "Pool/Fly", "Pool/Tanker", "Pool/Queen",
                          "Pool/Scarab", "Pool/ScarabShell", "Shell Trajectory", "Pool/Titan", "Pool/Ungoliant",
                          "Waves/Brood", "Waves/Brood Guard", "Waves/Clutch"});
        UseGameAssets();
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
        UnitRecipe recipe = Tank(tankAt);
        recipe.setup = [](game::Entity& e) { e.size = 2.5f; };
        tank = Spawn(recipe);
        manager->user = tank;
        return tank;
    }

    // A creature from its pool, standing where it is put.
    template <class Kind> Kind* SpawnCreature(game::Pool kind, glm::vec3 at) {
        engine::Object* o = game::Manager::GetPool()->Get(kind).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
        return o ? o->GetComponent<Kind>() : nullptr;
    }

    // Out of the ground, facing the tank, doing nothing yet.
    template <class Kind> Kind* Grounded(game::Pool kind, glm::vec3 at) {
        Kind* c = SpawnCreature<Kind>(kind, at);
        c->entity->isGrounded = true;
        c->entity->SetTarget(tank);
        return c;
    }

    // Puts the creature under a hole at `center`, `depth` below it, and lets it climb out at the rim
    // beside it.
    template <class Kind> Kind* ClimbingOut(game::Pool kind, glm::vec3 center, float depth = 20.f) {
        Kind* c = SpawnCreature<Kind>(kind, center - glm::vec3(0.f, depth, 0.f));
        const glm::vec3 rim = center + glm::vec3(2.f, 0.f, 0.f);
        c->entity->onCrawlEnter(center, game::Manager::RaycastGround(rim), rim);
        return c;
    }

    // Frames until the predicate holds, at most `limit`; -1 when it never did.
    static int FramesUntil(const std::function<bool()>& holds, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (holds()) return i;
        }
        return -1;
    }

    static void Hit(game::Entity* e, float damage, bool isHeavy = false, glm::vec3 point = glm::vec3(0.f)) {
        e->Damaged(nullptr, damage, point, glm::vec3(0.f), glm::vec3(0.f), isHeavy);
    }

    game::Manager* manager = nullptr;
    game::Entity* tank = nullptr;
};

} // namespace test
