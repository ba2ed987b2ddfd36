/*
 * Checks how scenes are built from JSON, whether the JSON comes from a file in the temporary data
 * root or from a registered generator. Good scenes are judged by the order of hooks in the
 * journal, the root names and the resulting objects; bad ones by their log line and by an empty
 * world. Other tests cover the switch from one scene to the next, validation of whole data folders
 * and the ambient light. World::BuildScene and World::LoadScene need the scene builder installed
 * first, while Resources::BuildSceneFromData is called directly where only the data's refusal
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"
#include "engine/resources/Resources.h"
#include "tests/engine/resources/ResourceTestSupport.h"

using engine::Object;
using engine::Resources;
using engine::World;
using restest::ResListener;
using restest::ResTank;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SceneDataTest : public restest::ResourceFixture {
protected:
    // World's scene calls reach the data through the installed builder, so it is put in place
    // after the base fixture has set the data root.
    void SetUp() override {
        ResourceFixture::SetUp();
        Resources::InstallSceneBuilder();
    }
    static std::vector<std::string> RootNames() {
        std::vector<std::string> names;
        for (Object* o : World::Roots())
            names.push_back(o->Name());
        return names;
    }
};

// Scenes named "Rows - <n>" hold n rows; registered once for the whole test program.
void RegisterRowGenerator() {
    // The initializer of a local static runs once however often the function is called, so two
    // tests can ask for the generator without registering it twice.
    static const bool registered = [] {
        Resources::RegisterSceneGenerator([](const std::string& name, nlohmann::json& out) {
            const std::string prefix = "Rows - ";
            // Returning false says the name is not this generator's. The bare prefix is turned
            // down too, since std::stoi throws on an empty string.
            if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return false;
            const std::string digits = name.substr(prefix.size());
            // Only digits pass, so "Rows - x" counts as a scene that does not exist rather than
            // throwing in std::stoi.
            if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
            nlohmann::json objects = nlohmann::json::array();
            // Counting from 1 puts "Row 2" at (0, 2, 0). In the components value the inner braces
            // make one object and the outer pair makes the array around it.
            for (int i = 1; i <= std::stoi(digits); ++i)
                objects.push_back({{"name", "Row " + std::to_string(i)},
                                   {"position", {0, i, 0}},
                                   {"components", {{{"type", "ResProbe"}}}}});
            out = {{"objects", objects}};
            return true;
        });
        return true;
    }();
    (void)registered;
}

TEST_F(SceneDataTest, SceneIsBuiltAsOneBatchInFileOrder) {
    WriteTemplate("Unit", R"({ "scale": [2, 2, 2], "components": [ { "type": "ResProbe", "label": "unit" } ],
        "children": [ { "name": "Wheel", "components": [ { "type": "ResProbe", "label": "wheel" } ] } ] })");
    WriteScene("Battle", R"({ "objects": [
        { "name": "Manager", "components": [ { "type": "ResProbe", "label": "manager" }, { "type": "ResTank", "body": "Panel" } ],
          "children": [ { "name": "Panel", "components": [ { "type": "ResProbe", "label": "panel" } ] } ] },
        { "template": "Unit", "name": "Scout", "position": [1, 2, 3], "rotation": [0, 90, 0] },
        { "template": "Unit" },
        { "name": "Lamp", "active": false, "components": [ { "type": "ResProbe", "label": "lamp" } ] } ] })");

    ASSERT_TRUE(World::BuildScene("Battle"));

    // All creation hooks run before the first activation, parents before children and objects in
    // file order. Lamp is inactive, so it is created but has no activate line.
    EXPECT_THAT(J(),
                ElementsAre("manager.create", "panel.create", "unit.create", "wheel.create", "unit.create",
                            "wheel.create", "lamp.create", "manager.activate", "panel.activate",
                            "unit.activate", "wheel.activate", "unit.activate", "wheel.activate"));
    EXPECT_EQ(World::SceneName(), "Battle");
    // The second placement gives no name and takes "Unit" from its template, without the "(Clone)"
    // ending that Resources::Instantiate adds.
    EXPECT_THAT(RootNames(), ElementsAre("Manager", "Scout", "Unit", "Lamp"));

    Object* manager = World::FindByName("Manager");
    // The path "Panel" is resolved from the object that holds the component, so it finds Manager's
    // own child.
    EXPECT_EQ(manager->GetComponent<ResTank>()->body.Get(), &manager->GetNode().GetChild(0)->GetObject());
    Object* scout = World::FindByName("Scout");
    EXPECT_EQ(scout->GetNode().Position(), glm::vec3(1.f, 2.f, 3.f));
    // The rotation passes through floating-point trigonometry, so it is compared by angle with a
    // small tolerance instead of for equality.
    EXPECT_LT(engine::math::Angle(scout->GetNode().Rotation(), engine::math::Euler(0.f, 90.f, 0.f)), 0.01f);
    // Scout's placement sets position and rotation but no scale, so the template's 2 on each axis
    // stays.
    EXPECT_EQ(scout->GetNode().LocalScale(), glm::vec3(2.f));
    EXPECT_EQ(Resources::TemplateOf(scout), Resources::LoadTemplate("Unit"));
}

// In two of the scenes a valid object "Fine" stands before the bad one. The world must still be
// empty afterwards, which shows that an error found at objects[1] also keeps objects[0] from being
// made.
TEST_F(SceneDataTest, MissingOrBadSceneBuildsNothing) {
    WriteScene("BadInline", R"({ "objects": [ { "name": "Fine" },
        { "name": "Manager", "components": [ { "type": "ResTank", "speed": [] } ] } ] })");
    WriteScene("BadPlacement", R"({ "objects": [ { "name": "Fine" }, { "template": "Ghost" } ] })");
    WriteScene("BadShape", R"({ "roots": [] })");
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"Nowhere", "engine: data/scenes/Nowhere.json: scene \"Nowhere\" not found"},
        {"BadInline",
         "engine: data/scenes/BadInline.json: objects[1] Manager: components[0] (ResTank).speed: "
         "expected a number"},
        {"BadPlacement",
         "engine: data/scenes/BadPlacement.json: objects[1]: template: template \"Ghost\" not "
         "found (data/templates/Ghost.json)"},
        {"BadShape", "engine: data/scenes/BadShape.json: roots: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the lines of earlier cases would still be there, and the check for exactly
        // one line would fail from the second case on.
        engine::Log::ClearCaptured();
        EXPECT_FALSE(Resources::BuildSceneFromData(c.name));
        EXPECT_THAT(EngineLines(), ElementsAre(c.line));
    }
    EXPECT_EQ(World::ObjectCount(), 0u);
    EXPECT_THAT(J(), IsEmpty());
}

// A data file cannot spell an infinite number (the parser refuses the overflow), but a scene
// generator can make one; no form may take it, whether an object's pose, a component field or a
// scene's placement of a template. Scenes named "Infinite - <case>" come from this table.
const std::map<std::string, nlohmann::json>& InfiniteScenes() {
    // Built once and kept for the program's life, so the reference returned stays valid and the
    // generator and the test read the same table.
    static const std::map<std::string, nlohmann::json> scenes = [] {
        const double inf = std::numeric_limits<double>::infinity();
        // Wraps one field in an object "T" with a single ResTank, which is why the expected
        // messages name components[0] (ResTank).
        const auto tank = [](const char* field, nlohmann::json value) {
            return nlohmann::json{{"name", "T"}, {"components", {{{"type", "ResTank"}, {field, value}}}}};
        };
        std::map<std::string, nlohmann::json> m;
        m["Pose"] = {{"name", "Box"}, {"position", {0, inf, 0}}};
        // The three Placed cases set the pose on a template's placement, where Pose sets it on an
        // object written out in the scene itself.
        m["PlacedPosition"] = {{"template", "Crate"}, {"position", {0, inf, 0}}};
        m["PlacedRotation"] = {{"template", "Crate"}, {"rotation", {-inf, 0, 0}}};
        m["PlacedScale"] = {{"template", "Crate"}, {"scale", {1, 1, inf}}};
        m["FloatField"] = tank("speed", inf);
        m["DoubleField"] = tank("range", -inf);
        m["VectorField"] = tank("offset", {inf, 0, 0});
        m["NotANumber"] = tank("speed", std::numeric_limits<double>::quiet_NaN());
        // Turns each bare object into a whole scene, { "objects": [ object ] }, so the errors are
        // reported at objects[0].
        for (auto& [name, object] : m)
            object = {{"objects", {object}}};
        return m;
    }();
    return scenes;
}

TEST_F(SceneDataTest, NonFiniteNumbersAreRefusedInEveryForm) {
    static const bool registered = [] {
        Resources::RegisterSceneGenerator([](const std::string& name, nlohmann::json& out) {
            const std::string prefix = "Infinite - ";
            if (name.rfind(prefix, 0) != 0) return false;
            // A name that is not in the table returns false, like a foreign prefix. A known one is
            // copied out, so the table stays as it was for the next case.
            auto it = InfiniteScenes().find(name.substr(prefix.size()));
            if (it == InfiniteScenes().end()) return false;
            out = it->second;
            return true;
        });
        return true;
    }();
    (void)registered;
    // The placed cases need this template to exist; otherwise they would fail because "Crate" is
    // missing and never show how the number is treated.
    WriteTemplate("Crate", R"({ "components": [ { "type": "ResProbe" } ] })");
    // A bad element condemns its whole array, so vectors report the expected shape, rotations
    // report Euler angles, and single numbers report that they must be finite.
    const std::map<std::string, std::string> lines = {
        {"Pose", "objects[0] Box: position: expected an array of 3 numbers"},
        {"PlacedPosition", "objects[0]: position: expected an array of 3 numbers"},
        {"PlacedRotation", "objects[0]: rotation: expected Euler angles in degrees"},
        {"PlacedScale", "objects[0]: scale: expected an array of 3 numbers"},
        {"FloatField", "objects[0] T: components[0] (ResTank).speed: expected a finite number"},
        {"DoubleField", "objects[0] T: components[0] (ResTank).range: expected a finite number"},
        {"VectorField", "objects[0] T: components[0] (ResTank).offset: expected an array of 3 numbers"},
        {"NotANumber", "objects[0] T: components[0] (ResTank).speed: expected a finite number"},
    };
    // Equal sizes catch a case added to one table only. With equal sizes, a misspelt name still
    // fails below, because its scene is not found and the log line differs.
    ASSERT_EQ(lines.size(), InfiniteScenes().size());
    for (const auto& [name, line] : lines) {
        SCOPED_TRACE(name);
        engine::Log::ClearCaptured();
        EXPECT_FALSE(Resources::BuildSceneFromData("Infinite - " + name));
        const std::vector<std::string> logged = EngineLines();
        // Stops here unless there is exactly one line, since logged[0] would be out of range on an
        // empty list.
        ASSERT_EQ(logged.size(), 1u) << ::testing::PrintToString(logged);
        EXPECT_THAT(logged[0], ::testing::HasSubstr(line));
    }
    EXPECT_EQ(World::ObjectCount(), 0u);
}

TEST_F(SceneDataTest, GeneratorBuildsScenesThatHaveNoFile) {
    RegisterRowGenerator();

    // No file has been written for either name, so the answers come from the generator: it accepts
    // the digits and turns down the letter.
    EXPECT_TRUE(Resources::SceneExists("Rows - 3"));
    EXPECT_FALSE(Resources::SceneExists("Rows - x"));
    ASSERT_TRUE(World::BuildScene("Rows - 3"));

    EXPECT_THAT(RootNames(), ElementsAre("Row 1", "Row 2", "Row 3"));
    EXPECT_THAT(J(), ElementsAre("Row 1.create", "Row 2.create", "Row 3.create", "Row 1.activate",
                                 "Row 2.activate", "Row 3.activate"));
    EXPECT_EQ(World::FindByName("Row 2")->GetNode().Position(), glm::vec3(0.f, 2.f, 0.f));
    // A file of the same name comes first.
    WriteScene("Rows - 1", R"({ "objects": [ { "name": "From file" } ] })");
    // The world is reset and the builder installed again before the second build, so the rows of
    // the first scene cannot show up among the roots.
    World::Reset();
    Resources::InstallSceneBuilder();
    ASSERT_TRUE(World::BuildScene("Rows - 1"));
    EXPECT_THAT(RootNames(), ElementsAre("From file"));
}

TEST_F(SceneDataTest, SwitchFiresAfterLoadBetweenOldSceneAndNewCreation) {
    WriteScene(
        "Old",
        R"({ "objects": [ { "name": "Old", "components": [ { "type": "ResProbe", "label": "old" } ] } ] })");
    WriteScene(
        "New",
        R"({ "objects": [ { "name": "New", "components": [ { "type": "ResProbe", "label": "new" } ] } ] })");
    ASSERT_TRUE(World::BuildScene("Old"));
    // Keeper is made outside the scene's data and marked to be kept, so its listener is still
    // alive to hear the notification after Old is gone.
    Object* keeper = World::CreateObject("Keeper");
    keeper->AddComponent<ResListener>();
    World::Keep(keeper);
    // The reference can be asked afterwards whether its object still lives, which the plain
    // pointer cannot tell.
    engine::Ref<Object> kept = keeper;
    // Drops the create and activate lines of the first scene, leaving only what the switch itself
    // causes.
    J().clear();

    // Loading only asks for the switch: the journal stays empty until the next frame carries it
    // out.
    World::LoadScene("New");
    EXPECT_THAT(J(), IsEmpty());
    Frames(1);

    EXPECT_THAT(J(), ElementsAre("old.destroy", "afterload", "new.create", "new.activate"));
    EXPECT_EQ(World::SceneName(), "New");
    EXPECT_TRUE(kept);
    // Keeper comes first because it was already a root when New was built.
    EXPECT_THAT(RootNames(), ElementsAre("Keeper", "New"));
}

TEST_F(SceneDataTest, ValidateAllReportsEveryBadFile) {
    RegisterRowGenerator();
    WriteTemplate("Good", R"({ "components": [ { "type": "ResProbe" } ] })");
    WriteTemplate("Units/Bad", R"({ "layer": "Nowhere" })");
    WriteScene("Menu", R"({ "objects": [ { "template": "Good" } ] })");
    WriteScene("Broken", R"({ "objects": [ { "template": "Units/Bad" } ] })");

    // Generated scenes have no file to be found by, so they are passed by name. "Rows - 2" is good
    // and adds no line; "Rows - y" is turned down by the generator and reported as not found.
    std::vector<std::string> errors = Resources::ValidateAll({"Rows - 2", "Rows - y"});

    // Errors come for templates first, then scene files, then the names passed in. The broken
    // scene points to the template's own line instead of repeating the unknown layer.
    EXPECT_THAT(errors,
                ElementsAre("data/templates/Units/Bad.json: Bad: layer: unknown layer \"Nowhere\"",
                            "data/scenes/Broken.json: objects[0]: template: \"Units/Bad\" is bad (see its "
                            "own line)",
                            "data/scenes/Rows - y.json: scene \"Rows - y\" not found"));
}

TEST_F(SceneDataTest, ShippedDataIsValid) {
    // Leaves the fixture's temporary folder for the default data root, so the data checked is the
    // program's own.
    Resources::SetDataRoot({});
    std::vector<std::string> errors = Resources::ValidateAll();
    EXPECT_THAT(errors, IsEmpty());
}

} // namespace

namespace {

// Unlike SceneDataTest, this fixture does not install the scene builder, so the test does it
// before its first build.
class SceneAmbientTest : public restest::ResourceFixture {};

TEST_F(SceneAmbientTest, EverySceneSetsItsOwnAmbientLight) {
    WriteScene("Dusk", R"({ "ambientColor": [0.1, 0.2, 0.3], "objects": [] })");
    WriteScene("Plain", R"({ "objects": [] })");
    WriteScene("Bad Light", R"({ "ambientColor": "dark", "objects": [] })");
    Resources::InstallSceneBuilder();
    ASSERT_TRUE(World::BuildScene("Dusk"));
    // The file gives three numbers, and the colour gets an alpha of 1.
    EXPECT_EQ(engine::RenderSettings::AmbientColor(), glm::vec4(0.1f, 0.2f, 0.3f, 1.f));
    // Game code darkens the ambient light; the next scene starts from its own again.
    engine::RenderSettings::SetAmbientColor(glm::vec4(0.f, 0.f, 0.f, 1.f));
    // Plain names no ambient colour, so after the step that carries out the load it must have the
    // default (0.45, 0.45, 0.5), neither the black set just before nor Dusk's colour.
    World::LoadScene("Plain");
    World::Step();
    EXPECT_EQ(engine::RenderSettings::AmbientColor(), glm::vec4(0.45f, 0.45f, 0.5f, 1.f));
    EXPECT_FALSE(Resources::BuildSceneFromData("Bad Light"));
    EXPECT_TRUE(Logged("ambientColor"));
}

} // namespace
