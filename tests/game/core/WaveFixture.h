#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/resources/Resources.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "tests/game/bugs/CreatureFixture.h"

namespace test {

// A stand-in unit for waves: it registers on every spawn, as a unit's activation set-up does, and
// notes when and where it came out under its label.
class WaveTestUnit : public engine::Component {
public:
    struct Sighting {
        std::string label;
        double time = 0.0;
        glm::vec3 position{0.f};
    };
    static std::vector<Sighting>& Seen() {
        static std::vector<Sighting> seen;
        return seen;
    }
    void OnActivate() override {
        game::Entity* e = GetComponent<game::Entity>();
        if (e && !e->hasInitPool && !e->OnPoolInit()) return;
        Seen().push_back({label, engine::Clock::Time(), GetNode().Position()});
    }
    std::string label;
};

// Notes every wave object made from a template, for the host's breeding.
class WaveTestProbe : public engine::Component {
public:
    static int& Made() {
        static int made = 0;
        return made;
    }
    void OnCreate() override { ++Made(); }
};

// A game scene with a pool root whose surface kinds are stand-ins: "Asteroid", "UF_Walker21" and
// "UF_Vehicle4" come out labelled "A", "B" and "C". The creature kinds are the game's own; "Queen"
// has no template, so a burrow wave of it digs holes and brings nothing up.
class WaveFixture : public CreatureFixture {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        WaveTestUnit::Seen().clear();
        WaveTestProbe::Made() = 0;
        UseCreatureTemplates();
        WriteTemplate("Pool", R"({"name": "Pool", "components": [{"type": "PoolManager", "poolObject": [
            {"pool": "Pawn", "dynamicObject": {"name": "Pool/Pawn"}},
            {"pool": "Slug", "dynamicObject": {"name": "Pool/Slug"}},
            {"pool": "Asteroid", "dynamicObject": {"name": "Test/A"}},
            {"pool": "UF_Walker21", "dynamicObject": {"name": "Test/B"}},
            {"pool": "UF_Vehicle4", "dynamicObject": {"name": "Test/C"}}]}]})");
        for (const char* label : {"A", "B", "C"})
            WriteTemplate(std::string("Test/") + label, std::string(R"({"name": "Unit )") + label +
                                                            R"(", "components": [
                {"type": "Entity", "faction": "Pirate", "curHp": 10},
                {"type": "PoolDeactivateIn"},
                {"type": "WaveTestUnit", "label": ")" + label +
                                                            R"("}]})");
        // The music players are not built yet: a made player is only counted.
        WriteTemplate("Music Player",
                      R"({"name": "Music Player", "components": [{"type": "WaveTestProbe"}]})");
        WriteTemplate(
            "Canvas/Canvas Help",
            R"({"name": "Canvas Help", "components": [{"type": "CanvasEntity"}, {"type": "CanvasHelp"}]})");
    }

    // The manager, flat ground and the tank's stand-in.
    void WaveScene() {
        manager = MakeManager(SceneType::Game);
        Ground();
        UnitRecipe recipe = Tank();
        recipe.setup = [](game::Entity& e) { e.size = 2.5f; };
        tank = Spawn(recipe);
        manager->user = tank;
    }

    // A template written under "Test Waves/<name>" and made at the origin.
    engine::Object* Make(const std::string& name, const std::string& json, glm::vec3 at = glm::vec3(0.f)) {
        WriteTemplate("Test Waves/" + name, json);
        return engine::Resources::Instantiate("Test Waves/" + name, at);
    }

    // A wave object as the level table lays it out, from the spawner's fields and its groups.
    static std::string WaveJson(const std::string& spawner, const std::string& groups, bool isInstant = false,
                                const std::string& spawnerPosition = "[0, 0, 0]") {
        const std::string kind = isInstant ? "InstantSpawner" : "Burrower";
        return R"({"name": "Wave", "components": [{"type": "Spawner", )" + spawner + R"(}],
            "children": [{"name": ")" +
               kind + R"(", "position": )" + spawnerPosition + R"(, "components": [{"type": ")" + kind +
               R"("}], "children": [)" + groups + "]}]}";
    }
    static std::string Group(const std::string& fields, bool isInstant = false) {
        return R"({"name": "Group", "components": [{"type": ")" +
               std::string(isInstant ? "InstantSpawnee" : "Burrowee") + R"(", )" + fields + "}]}";
    }

    static std::vector<WaveTestUnit::Sighting> SeenWith(const std::string& label) {
        std::vector<WaveTestUnit::Sighting> out;
        for (const WaveTestUnit::Sighting& s : WaveTestUnit::Seen())
            if (s.label == label) out.push_back(s);
        return out;
    }
};

} // namespace test
