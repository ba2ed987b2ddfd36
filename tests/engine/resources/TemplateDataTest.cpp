/*
 * Writes small JSON templates to disk, loads them through Resources and checks the typed component
 * fields or the log lines that come out. A good file has to fill the fields and log nothing, while
 * a broken one has to give null and a single line naming the place of the fault. Later tests cover
 * what is remembered between calls: a parsed template is shared until the caches are reset, and a
 * failure is logged once however often the template is asked for again. Because templates and
 * captured log lines outlive a single call, the order of writing, loading, clearing and checking
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tests/engine/resources/ResourceTestSupport.h"

using engine::Object;
using engine::Resources;
using engine::World;
using restest::ResMode;
using restest::ResTank;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Adds nothing to ResourceFixture, so a change to the shared fixture reaches each test of this
// suite.
class TemplateDataTest : public restest::ResourceFixture {};

// Puts the field kinds of ResTank into one template and expects an empty log at the end, so a
// value that converts with a complaint fails as well.
TEST_F(TemplateDataTest, ReadsEveryFieldKind) {
    // Several values sit on an edge of what is accepted: -3.0 is a whole number and may fill an
    // integer, 255 is the largest value "small" takes, and enums are given both by name and by
    // number, even mixed within the "modes" list.
    WriteTemplate("Everything", R"({
        // Comments are allowed in data files.
        "components": [ { "type": "ResTank",
            "flag": true, "count": -3.0, "small": 255, "speed": 12, "range": 0.125, "callSign": "Bravo",
            "mode": "Attack", "rawMode": 1,
            "size": [1, 2], "offset": [1, 2, 3], "plane": [0, 1, 0, 5], "turn": [0, 90, 0],
            "tint": "#FF800040",
            "speeds": [1, 2.5], "names": ["a", "b"], "points": [[1, 0, 0], [0, 0, 1]], "flags": [true, false],
            "palette": [[1, 0, 0], "#00FF00"], "modes": ["Patrol", 0],
            "shell": "Crate",
            "waves": [ { "count": 3, "delay": 0.5 }, { "guard": "Body" } ],
            "onFire": { "target": "Body", "method": "ResTurret.Fire", "argument": 3 },
            "onReload": "ResTank.Reload" } ],
        "children": [ { "name": "Body", "components": [ { "type": "ResTurret" } ] } ] })");
    // The "shell" field names this template, and a reference to a template with no file makes the
    // whole load fail. An empty object is enough, since nothing here uses the reference.
    WriteTemplate("Crate", "{}");

    Object* o = Resources::Instantiate("Everything");

    // Stops the test before the dereference below, and prints the captured log so the failing
    // field can be seen.
    ASSERT_NE(o, nullptr) << ::testing::PrintToString(EngineLines());
    const ResTank& t = *o->GetComponent<ResTank>();
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.count, -3);
    EXPECT_EQ(t.small, 255);
    EXPECT_EQ(t.speed, 12.f);
    EXPECT_EQ(t.range, 0.125);
    EXPECT_EQ(t.callSign, "Bravo");
    EXPECT_EQ(t.mode, ResMode::Attack);
    EXPECT_EQ(t.rawMode, ResMode::Patrol);
    EXPECT_EQ(t.size, glm::vec2(1.f, 2.f));
    EXPECT_EQ(t.offset, glm::vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(t.plane, glm::vec4(0.f, 1.f, 0.f, 5.f));
    // A turn of 90 degrees about Y carries +Z to +X. Checking a rotated vector avoids depending on
    // the quaternion's sign, as q and -q are the same rotation.
    EXPECT_TRUE(engine::math::Approximately(t.turn * glm::vec3(0.f, 0.f, 1.f), glm::vec3(1.f, 0.f, 0.f)));
    // The eight hex digits are read as red, green, blue, alpha: FF is 255 and gives 1, 80 is 128,
    // 00 is 0, and 40 is 64, each divided by 255.
    EXPECT_TRUE(engine::math::Approximately(t.tint, glm::vec4(1.f, 128.f / 255.f, 0.f, 64.f / 255.f)));
    EXPECT_THAT(t.speeds, ElementsAre(1.f, 2.5f));
    EXPECT_THAT(t.names, ElementsAre("a", "b"));
    EXPECT_THAT(t.points, ElementsAre(glm::vec3(1.f, 0.f, 0.f), glm::vec3(0.f, 0.f, 1.f)));
    EXPECT_THAT(t.flags, ElementsAre(true, false));
    // A color may be an array or a hex string, and both forms get alpha 1 when they leave it out.
    EXPECT_THAT(t.palette, ElementsAre(glm::vec4(1.f, 0.f, 0.f, 1.f), glm::vec4(0.f, 1.f, 0.f, 1.f)));
    EXPECT_THAT(t.modes, ElementsAre(ResMode::Patrol, ResMode::Idle));
    EXPECT_EQ(t.shell.Path(), "Crate");
    // The size must hold before the elements are indexed, so this one is an ASSERT.
    ASSERT_EQ(t.waves.size(), 2u);
    EXPECT_EQ(t.waves[0].count, 3);
    EXPECT_EQ(t.waves[0].delay, 0.5f);
    EXPECT_FALSE(t.waves[0].guard);
    // The second record leaves out "count" and gets the record's own default of 1, not the 3 of
    // the record before it.
    EXPECT_EQ(t.waves[1].count, 1);
    // References inside a record of a list are resolved too: "Body" leads to the child, and the
    // field's type picks the ResTurret on it.
    EXPECT_EQ(t.waves[1].guard.Get(),
              o->GetNode().Find("Body")->GetObject().GetComponent<restest::ResTurret>());
    // The object form keeps the target as a path and splits "ResTurret.Fire" at the dot into class
    // and method.
    EXPECT_EQ(t.onFire.target, "Body");
    EXPECT_EQ(t.onFire.ClassName(), "ResTurret");
    EXPECT_EQ(t.onFire.MethodName(), "Fire");
    EXPECT_EQ(t.onFire.argument, engine::HandlerBinding::Argument(3));
    // The plain string form has no target, which means "." for the object holding the component,
    // and it carries no argument.
    EXPECT_EQ(t.onReload.target, ".");
    EXPECT_EQ(t.onReload.method, "ResTank.Reload");
    EXPECT_FALSE(t.onReload.HasArgument());
    EXPECT_THAT(EngineLines(), IsEmpty());
}

// Only "speed" is given, so the other values checked must come from the component's defaults, and
// its references and handler must stay unset.
TEST_F(TemplateDataTest, AbsentFieldsKeepTheirDefaults) {
    WriteTemplate("Bare", R"({ "components": [ { "type": "ResTank", "speed": 4 } ] })");

    Object* o = Resources::Instantiate("Bare");

    ASSERT_NE(o, nullptr);
    const ResTank& t = *o->GetComponent<ResTank>();
    EXPECT_EQ(t.speed, 4.f);
    EXPECT_EQ(t.count, 7);
    EXPECT_EQ(t.callSign, "none");
    EXPECT_EQ(t.tint, glm::vec4(1.f));
    EXPECT_FALSE(t.turret);
    EXPECT_FALSE(t.shell.IsSet());
    EXPECT_FALSE(t.onFire.IsSet());
}

struct BadFile {
    // Serves as template name, file name and trace label, so it has to match the name inside
    // expectedLine.
    const char* name;
    // Empty: no file at all.
    std::string json;
    // Compared as a prefix, which leaves the parser's own wording after the position free to vary.
    std::string expectedLine;
};

TEST_F(TemplateDataTest, BadFileGivesOneLineNamingFileAndFieldAndNoInstance) {
    // Left open on purpose: each case that uses it appends one field and then the brackets that
    // close the component, the list and the object.
    const std::string tank = R"({ "components": [ { "type": "ResTank", )";
    // The expected lines share one pattern: file path, object path inside the template, component
    // index with class, then field and element. Indexes start at 0, so the second entry of
    // "speeds" is speeds[1]. A child lacking a name is shown by its index instead, as in
    // ChildWithoutName/children[1].
    const std::vector<BadFile> cases = {
        {"Ghost", "", "engine: data/templates/Ghost.json: template \"Ghost\" not found"},
        {"BadJson", R"({ "name": "BadJson", })",
         "engine: data/templates/BadJson.json: bad JSON: parse error at line 1"},
        {"NotAnObject", "[1, 2]", "engine: data/templates/NotAnObject.json: NotAnObject: expected an object"},
        {"UnknownComponent", R"({ "components": [ { "type": "ResProbe" }, { "type": "Nope" } ] })",
         "engine: data/templates/UnknownComponent.json: UnknownComponent: components[1]: unknown component "
         "class "
         "\"Nope\""},
        {"WrongType", tank + R"("speed": "fast" } ] })",
         "engine: data/templates/WrongType.json: WrongType: components[0] (ResTank).speed: expected a "
         "number"},
        {"WrongTypeInChild",
         R"({ "children": [ { "name": "Body", "components": [ { "type": "ResProbe" }, { "type": "ResTank", "count": 2.5 } ] } ] })",
         "engine: data/templates/WrongTypeInChild.json: WrongTypeInChild/Body: components[1] "
         "(ResTank).count: "
         "expected an integer from -2147483648 to 2147483647"},
        {"OutOfRange", tank + R"("small": 300 } ] })",
         "engine: data/templates/OutOfRange.json: OutOfRange: components[0] (ResTank).small: expected an "
         "integer "
         "from 0 to 255"},
        {"BadListElement", tank + R"("speeds": [1, "x"] } ] })",
         "engine: data/templates/BadListElement.json: BadListElement: components[0] (ResTank).speeds[1]: "
         "expected a "
         "number"},
        {"BadEnumName", tank + R"("mode": "Sleep" } ] })",
         "engine: data/templates/BadEnumName.json: BadEnumName: components[0] (ResTank).mode: unknown name "
         "\"Sleep\"; expected one of Idle, Patrol, Attack"},
        {"BadColor", tank + R"("tint": "#GG0000" } ] })",
         "engine: data/templates/BadColor.json: BadColor: components[0] (ResTank).tint: expected a color"},
        {"UnknownField", tank + R"("sped": 3 } ] })",
         "engine: data/templates/UnknownField.json: UnknownField: components[0] (ResTank).sped: unknown "
         "field"},
        {"UnknownFieldInRecord", tank + R"("waves": [ { "count": 1 }, { "cont": 2 } ] } ] })",
         "engine: data/templates/UnknownFieldInRecord.json: UnknownFieldInRecord: components[0] "
         "(ResTank).waves[1].cont: unknown field"},
        {"RecordNotAnObject", tank + R"("waves": [ 3 ] } ] })",
         "engine: data/templates/RecordNotAnObject.json: RecordNotAnObject: components[0] "
         "(ResTank).waves[0]: "
         "expected an object"},
        {"UnknownLayer", R"({ "children": [ { "name": "Body", "layer": "Nowhere" } ] })",
         "engine: data/templates/UnknownLayer.json: UnknownLayer/Body: layer: unknown layer \"Nowhere\""},
        {"BadPose", R"({ "position": [1, 2] })",
         "engine: data/templates/BadPose.json: BadPose: position: expected an array of 3 numbers"},
        {"ChildWithoutName", R"({ "children": [ { "name": "A" }, { "tag": "X" } ] })",
         "engine: data/templates/ChildWithoutName.json: ChildWithoutName/children[1]: name: missing"},
        {"BadReference", tank + R"("turret": "Body/Missing" } ], "children": [ { "name": "Body" } ] })",
         "engine: data/templates/BadReference.json: BadReference: components[0] (ResTank).turret: no object "
         "\"Body/Missing\" in the template"},
        {"BadReferenceSyntax", tank + R"("turret": "Body//Gun" } ] })",
         "engine: data/templates/BadReferenceSyntax.json: BadReferenceSyntax: components[0] "
         "(ResTank).turret: "
         "\"Body//Gun\" is not a path inside the template"},
        {"ReferenceToWrongClass",
         tank +
             R"("turret": "Body" } ], "children": [ { "name": "Body", "components": [ { "type": "ResProbe" } ] } ] })",
         "engine: data/templates/ReferenceToWrongClass.json: ReferenceToWrongClass: components[0] "
         "(ResTank).turret: "
         "no component of class ResTurret on \"Body\""},
        {"ReferenceInList", tank + R"("turrets": [ ".", "Nope" ] }, { "type": "ResTurret" } ] })",
         "engine: data/templates/ReferenceInList.json: ReferenceInList: components[0] (ResTank).turrets[1]: "
         "no "
         "object \"Nope\" in the template"},
        {"MissingTemplateReference", tank + R"("shell": "Ghosts/Shell" } ] })",
         "engine: data/templates/MissingTemplateReference.json: MissingTemplateReference: components[0] "
         "(ResTank).shell: template \"Ghosts/Shell\" not found (data/templates/Ghosts/Shell.json)"},
        {"HandlerOfUnknownClass", tank + R"("onFire": "Nobody.Fire" } ] })",
         "engine: data/templates/HandlerOfUnknownClass.json: HandlerOfUnknownClass: components[0] "
         "(ResTank).onFire: "
         "unknown component class \"Nobody\" in handler \"Nobody.Fire\""},
        {"HandlerOfUnknownMethod", tank + R"("onFire": { "target": "Body", "method": "ResTurret.Vanish" } } ] })",
         "engine: data/templates/HandlerOfUnknownMethod.json: HandlerOfUnknownMethod: components[0] "
         "(ResTank).onFire: unknown UI handler \"ResTurret.Vanish\": class \"ResTurret\" registers no method "
         "\"Vanish\""},
        {"HandlerNotOnTarget", tank + R"("onFire": "ResTurret.Fire" } ] })",
         "engine: data/templates/HandlerNotOnTarget.json: HandlerNotOnTarget: components[0] "
         "(ResTank).onFire: no "
         "component of class ResTurret on \".\" for the handler"},
    };

    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the lines of earlier cases would be counted against the current one.
        engine::Log::ClearCaptured();
        if (!c.json.empty()) WriteTemplate(c.name, c.json);

        // Two failing calls are made but one line is expected below, so the second must not report
        // the same fault again.
        EXPECT_EQ(Resources::LoadTemplate(c.name), nullptr);
        EXPECT_EQ(Resources::Instantiate(c.name), nullptr);

        std::vector<std::string> lines = EngineLines();
        // Guards lines[0]. As an ASSERT it also leaves the test, so the cases after a failing one
        // are not run.
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_THAT(lines[0], StartsWith(c.expectedLine));
    }
    // Nothing half-built was left behind.
    EXPECT_EQ(World::ObjectCount(), 0u);
}

// The file is overwritten between two loads, which makes a second read visible: it would bring the
// tag "Second".
TEST_F(TemplateDataTest, TemplateIsParsedOnceAndShared) {
    WriteTemplate("Crate", R"({ "tag": "First" })");

    auto first = Resources::LoadTemplate("Crate");
    WriteTemplate("Crate", R"({ "tag": "Second" })");
    auto second = Resources::LoadTemplate("Crate");

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    // TemplateRef has to go through the same cache as LoadTemplate, hence the comparison of
    // addresses rather than contents.
    EXPECT_EQ(engine::TemplateRef("Crate").Get().get(), first.get());
    EXPECT_EQ(Resources::Instantiate("Crate")->Tag(), "First");

    // A reset forgets it; the next load reads the file again.
    Resources::ResetCaches();
    // The root is set again before the next load, which has to find Crate.json with the contents
    // written second.
    Resources::SetDataRoot(dataRoot);
    EXPECT_EQ(Resources::Instantiate("Crate")->Tag(), "Second");
}

TEST_F(TemplateDataTest, TemplateReferenceLoadsOnFirstUseAndFailureIsLoggedOnce) {
    // The referenced file exists but is broken: only using the reference finds that out.
    WriteTemplate("Shell", R"({ "name": )");
    // Loading Gun checks that Shell has a file but does not parse it. A Shell without a file would
    // make Gun itself fail.
    WriteTemplate("Gun", R"({ "components": [ { "type": "ResTank", "shell": "Shell" } ] })");

    Object* gun = Resources::Instantiate("Gun");
    ASSERT_NE(gun, nullptr);
    // Must be checked before the reference is used below, since that use adds the log line.
    EXPECT_THAT(EngineLines(), IsEmpty());

    const engine::TemplateRef& shell = gun->GetComponent<ResTank>()->shell;
    // The same broken file is asked for in three ways, through the reference, by instantiating the
    // reference and by name, and together they may log one line.
    EXPECT_EQ(shell.Get(), nullptr);
    EXPECT_EQ(Resources::Instantiate(shell), nullptr);
    EXPECT_EQ(Resources::Instantiate("Shell"), nullptr);
    std::vector<std::string> lines = EngineLines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines[0], StartsWith("engine: data/templates/Shell.json: bad JSON: "));
}

// The file written here is not valid JSON, yet it exists. The log must stay empty for hits and
// misses alike, so callers can probe for a template without noise.
TEST_F(TemplateDataTest, ExistsChecksTheFileOnly) {
    WriteTemplate("Canvas/Canvas Play", R"({ "name": })");

    EXPECT_TRUE(Resources::Exists("Canvas/Canvas Play"));
    EXPECT_FALSE(Resources::Exists("Canvas/Canvas Menu"));
    // Followed as a plain path, this would lead back to the file just written. The answer is still
    // false, so names that climb out with ".." are refused even when a file is there.
    EXPECT_FALSE(Resources::Exists("../templates/Canvas/Canvas Play"));
    EXPECT_FALSE(Resources::Exists(""));
    EXPECT_THAT(EngineLines(), IsEmpty());
}

} // namespace
