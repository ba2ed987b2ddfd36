#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/InstanceBuilder.h"
#include "engine/resources/ObjectData.h"
#include "engine/resources/Template.h"
#include "tests/engine/resources/ResourceTestSupport.h"

// A template's entries note at load where their fields are, and every build follows the notes instead
// of searching the data again: what the builds read must be what a fresh read of the data gives.
namespace {

using engine::FieldLookups;
using engine::Object;
using engine::ObjectData;
using engine::Resources;
using restest::ResTank;
using restest::ResTurret;

// Reads its two fields in an order a switch outside its data sets: the questions a build asks may then
// come in another order than the one noted at load.
bool gFarFirst = false;
struct ResRange : engine::Component {
    float near = 0.f, far = 0.f;
};
IRONHULL_REGISTER_COMPONENT(ResRange, [](ResRange& c, engine::FieldReader& f) {
    if (gFarFirst)
        f("far", c.far)("near", c.near);
    else
        f("near", c.near)("far", c.far);
});

void ForEachEntry(const ObjectData& data, const std::function<void(const ObjectData&, const ObjectData::ComponentEntry&)>& visit) {
    for (const ObjectData::ComponentEntry& entry : data.components) visit(data, entry);
    for (const ObjectData& child : data.children) ForEachEntry(child, visit);
}

class FieldLookupsTest : public restest::ResourceFixture {};

// Every shipped template: each entry's notes, written at load, are the questions a fresh read of the
// entry asks, in its order, with the same answers (the same value in the data, under the same key).
TEST_F(FieldLookupsTest, EveryShippedTemplateNotesWhatAFreshReadOfItsEntriesFinds) {
    Resources::SetDataRoot({});
    const std::filesystem::path root = Resources::DataRoot() / "templates";
    size_t templates = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
        if (file.path().extension() != ".json") continue;
        std::string path = std::filesystem::relative(file.path(), root).replace_extension().generic_string();
        SCOPED_TRACE(path);
        const std::shared_ptr<const engine::Template> t = Resources::LoadTemplate(path);
        ASSERT_NE(t, nullptr);
        ++templates;
        ForEachEntry(t->Root(), [](const ObjectData& data, const ObjectData::ComponentEntry& entry) {
            SCOPED_TRACE(data.label + ": " + entry.label);
            ASSERT_TRUE(entry.lookups.isKept);
            FieldLookups fresh;
            std::unique_ptr<engine::Component> c = entry.cls->create();
            engine::PendingReferenceList references;
            ASSERT_EQ(engine::ReadComponentFields(*entry.cls, *c, entry.fields, data.label, entry.label, true,
                                                  references, false, &fresh),
                      "");
            ASSERT_EQ(fresh.items.size(), entry.lookups.items.size());
            for (size_t i = 0; i < fresh.items.size(); ++i) {
                const FieldLookups::Lookup& noted = entry.lookups.items[i];
                EXPECT_EQ(noted.object, fresh.items[i].object) << noted.field;
                EXPECT_EQ(noted.field, fresh.items[i].field);
                EXPECT_EQ(noted.value, fresh.items[i].value) << noted.field;
                EXPECT_EQ(noted.key, fresh.items[i].key);
            }
        });
    }
    EXPECT_GT(templates, 0u);
}

// An instance built through the notes and one built from a copy of the same tree (which has none, so
// it searches) carry the same values, and each one's references point into itself.
TEST_F(FieldLookupsTest, AnInstanceBuiltFromTheNotesEqualsOneReadFresh) {
    WriteTemplate("Rig", R"({ "components": [ { "type": "ResTank", "flag": true, "count": 3, "small": 200,
        "speed": 2.5, "range": 1e6, "callSign": "a call sign longer than a string's own buffer", "mode": "Attack",
        "rawMode": 1, "size": [1, 2], "offset": [3, 4, 5], "plane": [0, 1, 0, 2], "tint": "#FF8000",
        "turn": [0, 90, 0], "speeds": [1, 2], "names": ["a", "b"], "points": [[1, 2, 3]], "flags": [true, false],
        "palette": [[1, 0, 0], "#00FF0080"], "modes": ["Patrol", 2], "body": "Body", "muzzle": "Body/Muzzle",
        "turret": "Body", "self": ".", "turrets": ["Body", "Body/Muzzle"],
        "waves": [ { "count": 4, "delay": 0.5, "guard": "Body" }, { "count": 2 } ], "shell": "Rig" } ],
        "children": [ { "name": "Body", "components": [ { "type": "ResTurret", "calibre": 7 } ],
            "children": [ { "name": "Muzzle", "components": [ { "type": "ResTurret", "calibre": 9 } ] } ] } ] })");
    const std::shared_ptr<const engine::Template> t = Resources::LoadTemplate("Rig");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Root().components[0].lookups.isKept);
    const ObjectData copy = t->Root();
    ASSERT_FALSE(copy.components[0].lookups.isKept);

    // Two builds each way: the first build of an entry differs from the ones after it.
    std::vector<Object*> noted, fresh;
    engine::InstanceBuilder builder;
    for (int i = 0; i < 2; ++i) {
        engine::World::BeginBatch();
        noted.push_back(builder.Build(t->Root(), "Noted", nullptr, true));
        fresh.push_back(builder.Build(copy, "Fresh", nullptr, true));
        engine::World::EndBatch();
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(noted[i], nullptr) << builder.Error();
        ASSERT_NE(fresh[i], nullptr) << builder.Error();
    }
    for (int i = 0; i < 2; ++i)
        for (Object* o : {noted[i], fresh[i]}) {
            SCOPED_TRACE(o->Name());
            const ResTank& a = *o->GetComponent<ResTank>();
            const ResTank& b = *fresh[0]->GetComponent<ResTank>();
            EXPECT_EQ(a.flag, b.flag);
            EXPECT_EQ(a.count, b.count);
            EXPECT_EQ(a.small, b.small);
            EXPECT_EQ(a.speed, b.speed);
            EXPECT_EQ(a.range, b.range);
            EXPECT_EQ(a.callSign, b.callSign);
            EXPECT_EQ(a.mode, b.mode);
            EXPECT_EQ(a.rawMode, b.rawMode);
            EXPECT_EQ(a.size, b.size);
            EXPECT_EQ(a.offset, b.offset);
            EXPECT_EQ(a.plane, b.plane);
            EXPECT_EQ(a.tint, b.tint);
            EXPECT_EQ(a.turn, b.turn);
            EXPECT_EQ(a.speeds, b.speeds);
            EXPECT_EQ(a.names, b.names);
            EXPECT_EQ(a.points, b.points);
            EXPECT_EQ(a.flags, b.flags);
            EXPECT_EQ(a.palette, b.palette);
            EXPECT_EQ(a.modes, b.modes);
            EXPECT_EQ(a.shell.Path(), b.shell.Path());
            ASSERT_EQ(a.waves.size(), 2u);
            EXPECT_EQ(a.waves[0].count, 4);
            EXPECT_EQ(a.waves[0].delay, 0.5f);
            EXPECT_EQ(a.waves[1].count, 2);
            // The references resolve inside each instance.
            engine::Node* body = o->GetNode().Find("Body");
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(a.body.Get(), &body->GetObject());
            EXPECT_EQ(a.muzzle.Get(), body->Find("Muzzle"));
            EXPECT_EQ(a.turret.Get(), body->GetObject().GetComponent<ResTurret>());
            EXPECT_EQ(a.self.Get(), &a);
            ASSERT_EQ(a.turrets.size(), 2u);
            EXPECT_EQ(a.turrets[1]->calibre, 9);
            EXPECT_EQ(a.waves[0].guard.Get(), a.turret.Get());
        }
}

// A reader that asks at a build in another order than the one noted at load gets each field's own
// value from the data, in that build and the ones after it; and a check that fails still names the
// field it fails on.
TEST_F(FieldLookupsTest, QuestionsInAnotherOrderThanTheNotedOneAreAnsweredFromTheData) {
    WriteTemplate("Range", R"({ "components": [ { "type": "ResRange", "near": 1, "far": 2 } ] })");
    WriteTemplate("Stray", R"({ "components": [ { "type": "ResRange", "near": 1, "far": 2, "wide": 3 } ] })");
    gFarFirst = false;
    EXPECT_EQ(Resources::LoadTemplate("Stray"), nullptr);
    EXPECT_TRUE(Logged("Stray: components[0] (ResRange).wide: unknown field"));
    const std::shared_ptr<const engine::Template> t = Resources::LoadTemplate("Range");
    ASSERT_NE(t, nullptr);
    for (bool farFirst : {true, true, false}) {
        gFarFirst = farFirst;
        Object* o = Resources::Instantiate(*t);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetComponent<ResRange>()->near, 1.f) << farFirst;
        EXPECT_EQ(o->GetComponent<ResRange>()->far, 2.f) << farFirst;
    }
    gFarFirst = false;
}

} // namespace
