/*
 * Follows a template from JSON to live objects and checks the order of hooks, the pose and names,
 * the references between parts and templates nested in templates. The probe and spawner components
 * write entries to the journal returned by J(), and the tests compare it as an exact sequence. The
 * path running through the tests is that the whole tree is built and its references are set, then
 * the creation hooks run, then the activation hooks of the active parts, all before Instantiate
 * returns. The last test checks that a faulty nested placement gives no instance and leaves no
 * objects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tests/engine/resources/ResourceTestSupport.h"

using engine::Object;
using engine::Resources;
using engine::World;
using restest::ResProbe;
using restest::ResSpawner;
using restest::ResTank;
using restest::ResTurret;
using ::testing::ElementsAre;

namespace {

// An empty suite class, so setup and teardown are whatever ResourceFixture provides.
class TemplateInstantiateTest : public restest::ResourceFixture {};

// Builds the JSON list for one object with two probes, so Probes("mid") gives the labels mid.a and
// mid.b. Two per object make the order within an object visible as well as the order between
// objects. The name goes in unescaped and must not contain quotes or backslashes.
std::string Probes(const std::string& who) {
    return R"([ { "type": "ResProbe", "label": ")" + who + R"(.a" }, { "type": "ResProbe", "label": ")" +
           who + R"(.b" } ])";
}

// Pre-order means a parent comes before its children and a child's whole subtree before the next
// sibling, here root, Mid, Leaf, Side. All eight creation entries come before the first
// activation, so an activation hook can count on every part having been created.
TEST_F(TemplateInstantiateTest, AllCreationHooksInPreOrderThenAllActivationHooks) {
    WriteTemplate("Column", R"({ "components": )" + Probes("root") + R"(, "children": [
        { "name": "Mid", "components": )" +
                                Probes("mid") + R"(, "children": [
            { "name": "Leaf", "components": )" +
                                Probes("leaf") + R"( } ] },
        { "name": "Side", "components": )" +
                                Probes("side") + R"( } ] })");

    Object* root = Resources::Instantiate("Column");

    ASSERT_NE(root, nullptr);
    // Everything has happened by the time Instantiate returns.
    EXPECT_THAT(J(), ElementsAre("root.a.create", "root.b.create", "mid.a.create", "mid.b.create",
                                 "leaf.a.create", "leaf.b.create", "side.a.create", "side.b.create",
                                 "root.a.activate", "root.b.activate", "mid.a.activate", "mid.b.activate",
                                 "leaf.a.activate", "leaf.b.activate", "side.a.activate", "side.b.activate"));
}

// "Off" is inactive itself, while "Under" is held back only by its parent. Both get their creation
// hook at once, and their activation hook waits.
TEST_F(TemplateInstantiateTest, InactiveSubtreeIsCreatedButNotActivatedUntilSwitchedOn) {
    WriteTemplate("Pooled", R"({ "components": [ { "type": "ResProbe", "label": "root" } ], "children": [
        { "name": "Off", "active": false, "components": [ { "type": "ResProbe", "label": "off" } ], "children": [
            { "name": "Under", "components": [ { "type": "ResProbe", "label": "under" } ] } ] },
        { "name": "On", "components": [ { "type": "ResProbe", "label": "on" } ] } ] })");

    Object* root = Resources::Instantiate("Pooled");

    ASSERT_NE(root, nullptr);
    EXPECT_THAT(J(), ElementsAre("root.create", "off.create", "under.create", "on.create", "root.activate",
                                 "on.activate"));
    Object& off = root->GetNode().Find("Off")->GetObject();
    EXPECT_FALSE(off.ActiveSelf());
    // ActiveSelf reports the object's own flag and ignores the inactive parent, so it is true here
    // although Under has not been activated.
    EXPECT_TRUE(root->GetNode().Find("Off/Under")->GetObject().ActiveSelf());

    // Drops the entries from instantiation, so the next check sees only what SetActive causes: two
    // activations and no repeated creation.
    J().clear();
    off.SetActive(true);
    EXPECT_THAT(J(), ElementsAre("off.activate", "under.activate"));
}

TEST_F(TemplateInstantiateTest, InstanceIsNamedAfterItsTemplateAndTakesThePose) {
    // The root's own position and rotation differ from those passed to Instantiate, so it shows if
    // they are used by mistake. The layer is given by name on the root and by number on the child.
    WriteTemplate("Vehicles/Tank", R"({ "name": "Tank", "tag": "Player", "layer": "Military",
        "position": [9, 9, 9], "rotation": [0, 45, 0], "scale": [2, 2, 2], "children": [
        { "name": "Body", "layer": 2, "position": [0, 1, 0], "rotation": [10, 0, 0], "scale": [1, 0, 1],
          "active": true } ] })");
    WriteTemplate("Boats/Raft", R"({ "name": "Hull" })");
    WriteTemplate("Crate", R"({ })");
    Object* holder = World::CreateObject("Holder");
    // Moving the parent away separates world from local pose: if the position passed in were taken
    // as local, the tank would end up at (101, 2, 3) instead of (1, 2, 3).
    holder->GetNode().SetPosition({100.f, 0.f, 0.f});

    const glm::vec3 at{1.f, 2.f, 3.f};
    const glm::quat facing = engine::math::Euler(0.f, 90.f, 0.f);
    Object* tank = Resources::Instantiate("Vehicles/Tank", at, facing, &holder->GetNode());

    ASSERT_NE(tank, nullptr);
    // The suffix goes on the root alone; the child checked below is still plain "Body".
    EXPECT_EQ(tank->Name(), "Tank(Clone)");
    EXPECT_EQ(tank->Tag(), "Player");
    EXPECT_EQ(tank->Layer(), 3);
    EXPECT_EQ(tank->GetNode().Parent(), &holder->GetNode());
    // Position and rotation are the world pose asked for; the scale is the template's.
    EXPECT_TRUE(engine::math::Approximately(tank->GetNode().Position(), at));
    // The 90 degrees passed in replace the template's 45 and are not added to them. The comparison
    // allows a small angle for rounding.
    EXPECT_LT(engine::math::Angle(tank->GetNode().Rotation(), facing), 0.01f);
    EXPECT_EQ(tank->GetNode().LocalScale(), glm::vec3(2.f));
    Object& body = tank->GetNode().GetChild(0)->GetObject();
    EXPECT_EQ(body.Name(), "Body");
    EXPECT_EQ(body.Layer(), 2);
    EXPECT_EQ(body.GetNode().LocalPosition(), glm::vec3(0.f, 1.f, 0.f));
    EXPECT_LT(engine::math::Angle(body.GetNode().LocalRotation(), engine::math::Euler(10.f, 0.f, 0.f)),
              0.01f);
    // A scale of 0 on one axis is a real value and must not be taken for a missing one.
    EXPECT_EQ(body.GetNode().LocalScale(), glm::vec3(1.f, 0.f, 1.f));

    // The "name" field wins over the file name, giving "Hull" for Boats/Raft. Crate has no such
    // field and falls back to the template's name.
    EXPECT_EQ(Resources::Instantiate("Boats/Raft")->Name(), "Hull(Clone)");
    EXPECT_EQ(Resources::Instantiate("Crate")->Name(), "Crate(Clone)");
}

// TemplateOf leads from an instance back to its shared template, which lets code recover the
// authored scale and angles after the instance has changed.
TEST_F(TemplateInstantiateTest, InstanceReachesItsTemplateRootValues) {
    WriteTemplate("Debris",
                  R"({ "rotation": [0, 30, 0], "scale": [0.5, 2, 0.5], "children": [ { "name": "Bit" } ] })");

    Object* debris = Resources::Instantiate("Debris", {5.f, 0.f, 0.f});
    ASSERT_NE(debris, nullptr);
    // Changes the instance only. The template must still report (0.5, 2, 0.5) below.
    debris->GetNode().SetLocalScale(glm::vec3(0.f));

    auto source = Resources::TemplateOf(debris);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source, Resources::LoadTemplate("Debris"));
    EXPECT_EQ(source->RootScale(), glm::vec3(0.5f, 2.f, 0.5f));
    EXPECT_EQ(source->RootEulerAngles(), glm::vec3(0.f, 30.f, 0.f));
    // The link belongs to the instance's root: a child inside it gives null, and so does an object
    // made without a template.
    EXPECT_EQ(Resources::TemplateOf(&debris->GetNode().GetChild(0)->GetObject()), nullptr);
    EXPECT_EQ(Resources::TemplateOf(World::CreateObject("Plain")), nullptr);
    World::Destroy(debris);
    EXPECT_EQ(Resources::TemplateOf(debris), nullptr);
}

TEST_F(TemplateInstantiateTest, ReferencesPointIntoEachInstanceAndAreSetBeforeCreation) {
    // Paths start at the object holding the component, so "./Body/Gun/Muzzle" and
    // "Body/Gun/Muzzle" mean the same. The field's type decides whether the object, its node or a
    // component on it is taken. "#Class" names the component class, and with no path before it
    // refers to the holding object itself.
    WriteTemplate("Rig", R"({ "components": [ { "type": "ResTank",
            "turret": "Body/Gun", "body": "Body", "muzzle": "./Body/Gun/Muzzle", "anyOnBody": "Body#ResTurret",
            "self": "#ResTank", "turrets": [ "Body/Gun", "Body", null ] } ],
        "children": [ { "name": "Body", "components": [ { "type": "ResProbe" }, { "type": "ResTurret", "calibre": 1 } ],
            "children": [ { "name": "Gun", "components": [ { "type": "ResTurret", "calibre": 2 } ],
                "children": [ { "name": "Muzzle" } ] } ] } ] })");

    // Two instances of one template are needed to show that references are resolved per instance
    // and not stored once in the shared template.
    Object* a = Resources::Instantiate("Rig");
    Object* b = Resources::Instantiate("Rig");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    for (Object* rig : {a, b}) {
        ResTank* tank = rig->GetComponent<ResTank>();
        engine::Node& bodyNode = *rig->GetNode().Find("Body");
        engine::Node& gunNode = *rig->GetNode().Find("Body/Gun");
        EXPECT_EQ(tank->body.Get(), &bodyNode.GetObject());
        EXPECT_EQ(tank->muzzle.Get(), rig->GetNode().Find("Body/Gun/Muzzle"));
        EXPECT_EQ(tank->turret.Get(), gunNode.GetObject().GetComponent<ResTurret>());
        // "#Class" skips the probe that comes first on Body.
        EXPECT_EQ(tank->anyOnBody.Get(), bodyNode.GetObject().GetComponent<ResTurret>());
        EXPECT_EQ(tank->self.Get(), tank);
        // The null entry keeps its place as an unset reference, so the list has three elements and
        // the indexes still match the JSON.
        ASSERT_EQ(tank->turrets.size(), 3u);
        // The calibres tell the two turrets apart: 2 is the one on Gun, 1 the one on Body.
        EXPECT_EQ(tank->turrets[0]->calibre, 2);
        EXPECT_EQ(tank->turrets[1]->calibre, 1);
        EXPECT_FALSE(tank->turrets[2]);
        // Already resolved when the creation hook ran.
        EXPECT_EQ(tank->turretAtCreate, tank->turret.Get());
        EXPECT_EQ(tank->bodyAtCreate, &bodyNode.GetObject());
    }
    // Catches the case where both tanks point at the same turret, for example that of the first
    // instance.
    EXPECT_NE(a->GetComponent<ResTank>()->turret, b->GetComponent<ResTank>()->turret);
    EXPECT_NE(a->GetComponent<ResTank>()->muzzle, b->GetComponent<ResTank>()->muzzle);
}

// The spawner instantiates "Shell" from within its own creation hook, while the launcher is still
// half way through its creation hooks.
TEST_F(TemplateInstantiateTest, InstantiateInsideCreationHookCompletesInsideIt) {
    WriteTemplate("Shell", R"({ "components": [ { "type": "ResProbe", "label": "shell" } ],
        "children": [ { "name": "Fuse", "components": [ { "type": "ResProbe", "label": "fuse" } ] } ] })");
    WriteTemplate("Launcher", R"({ "components": [ { "type": "ResSpawner", "spawn": "Shell" },
        { "type": "ResProbe", "label": "launcher" } ] })");

    Object* launcher = Resources::Instantiate("Launcher");

    ASSERT_NE(launcher, nullptr);
    // Everything of the shell, activation included, lies between spawner.create.begin and
    // spawner.create.end. The launcher's second component is created only after that, and its
    // activations wait until its own creation hooks are done. Pending activations must therefore
    // be kept per Instantiate call and not in one common list.
    EXPECT_THAT(J(), ElementsAre("spawner.create.begin", "shell.create", "fuse.create", "shell.activate",
                                 "fuse.activate", "spawner.create.end", "launcher.create", "spawner.activate",
                                 "launcher.activate"));
    Object* shell = launcher->GetComponent<ResSpawner>()->spawned;
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->Name(), "Shell(Clone)");
    // The shell was made without a parent, so it is a root of its own and not part of the
    // launcher's tree.
    EXPECT_EQ(shell->GetNode().Parent(), nullptr);
}

} // namespace

namespace {

// A template placed inside another: its own name, pose and a few fields laid over its components,
// its paths still its own, and "/" reaching the root of the whole instance.
TEST_F(TemplateInstantiateTest, ANestedTemplateIsPlacedRenamedAndKeepsItsOwnPaths) {
    // The values here are the baseline for the placements: position z of 9, speed 2 and calibre 1
    // should show wherever a placement does not override them.
    WriteTemplate(
        "Gun",
        R"({ "position": [0, 0, 9], "components": [ { "type": "ResTank", "speed": 2, "body": "Barrel" } ],
        "children": [ { "name": "Barrel", "components": [ { "type": "ResTurret", "calibre": 1 } ] } ] })");
    // Left changes pose and fields, Right only name and position, and the third nothing at all.
    // Keys in "set" are paths from the nested root plus "#Class". The leading "/" in "/#ResTurret"
    // starts at the Ship root instead, where the turret with calibre 9 sits.
    WriteTemplate("Ship", R"({ "components": [ { "type": "ResTurret", "calibre": 9 } ], "children": [
        { "template": "Gun", "name": "Left", "position": [-1, 0, 0], "rotation": [0, 90, 0],
          "set": { "#ResTank": { "speed": 5, "turret": "/#ResTurret" }, "Barrel#ResTurret": { "calibre": 3 } } },
        { "template": "Gun", "name": "Right", "position": [1, 0, 0] },
        { "template": "Gun" } ] })");
    Object* ship = Resources::Instantiate("Ship");
    ASSERT_NE(ship, nullptr);
    engine::Node* left = ship->GetNode().Find("Left");
    engine::Node* right = ship->GetNode().Find("Right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Without a name of its own it takes the nested template's root name; without a pose, its pose.
    engine::Node* plain = ship->GetNode().Find("Gun");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->LocalPosition(), glm::vec3(0.f, 0.f, 9.f));
    // The placement's position replaces the nested root's: Left is at (-1, 0, 0), not at (-1, 0,
    // 9) as adding the two would give.
    EXPECT_EQ(left->LocalPosition(), glm::vec3(-1.f, 0.f, 0.f));
    EXPECT_NEAR(engine::math::EulerAngles(left->LocalRotation()).y, 90.f, 1e-3f);

    ResTank* l = left->GetObject().GetComponent<ResTank>();
    ResTank* r = right->GetObject().GetComponent<ResTank>();
    EXPECT_EQ(l->speed, 5.f);
    EXPECT_EQ(r->speed, 2.f);
    // "Barrel" is the nested instance's own child in each placement.
    EXPECT_EQ(l->body.Get(), &left->Find("Barrel")->GetObject());
    EXPECT_EQ(r->body.Get(), &right->Find("Barrel")->GetObject());
    // Right uses the same template as Left, so its calibre of 1 shows that an override stays with
    // its own placement.
    EXPECT_EQ(left->Find("Barrel")->GetObject().GetComponent<ResTurret>()->calibre, 3);
    EXPECT_EQ(right->Find("Barrel")->GetObject().GetComponent<ResTurret>()->calibre, 1);
    // Gun has no ResTurret on its root, and the one on Barrel would be the wrong target. Only the
    // turret of the outermost root satisfies this.
    EXPECT_EQ(l->turret.Get(), ship->GetComponent<ResTurret>());
    EXPECT_FALSE(r->turret);
    // The nested root knows its template, as an instance root does.
    EXPECT_EQ(Resources::TemplateOf(&left->GetObject()), Resources::LoadTemplate("Gun"));
    // The nested template itself is unchanged by what the placement laid over it.
    Object* gun = Resources::Instantiate("Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->GetComponent<ResTank>()->speed, 2.f);
}

TEST_F(TemplateInstantiateTest, ABadNestedPlacementIsOneLineAndNoInstance) {
    WriteTemplate("Gun",
                  R"({ "components": [ { "type": "ResTank" } ], "children": [ { "name": "Barrel" } ] })");
    // Names itself as its child, so expanding it would never end unless the loader notices the
    // cycle.
    WriteTemplate("Loop", R"({ "children": [ { "template": "Loop" } ] })");
    struct Case {
        const char* name;
        // Null when the template was already written above, as for Loop; the loop then leaves the
        // file alone.
        const char* json;
        // Searched for anywhere in a log line, so it leaves out the leading file path and may stop
        // before the end of the message.
        const char* line;
    };
    // The part before the colon is the outer template plus the placement, which is called Gun if
    // it has no name of its own. Faults in overridden fields are reported with the component's
    // index and class inside Gun. In PathOutOfTheNestedTree, Deck does exist in the outer
    // template, but a path without a leading "/" is looked up inside the nested tree only.
    const Case cases[] = {
        {"Missing", R"({ "children": [ { "template": "Nope", "name": "A" } ] })",
         "Missing/A: template: template \"Nope\" not found"},
        {"Loop", nullptr, "places itself"},
        {"NoSuchClass",
         R"({ "children": [ { "template": "Gun", "set": { "#ResProbe": { "label": "x" } } } ] })",
         "NoSuchClass/Gun: set.#ResProbe: no component of class ResProbe there"},
        {"NoSuchObject",
         R"({ "children": [ { "template": "Gun", "set": { "Mast#ResTank": { "speed": 1 } } } ] })",
         "NoSuchObject/Gun: set.Mast#ResTank: no object \"Mast\" in \"Gun\""},
        {"MisspeltField",
         R"({ "children": [ { "template": "Gun", "set": { "#ResTank": { "sped": 1 } } } ] })",
         "MisspeltField/Gun: components[0] (ResTank).sped: unknown field"},
        {"BadFieldValue",
         R"({ "children": [ { "template": "Gun", "set": { "#ResTank": { "speed": "fast" } } } ] })",
         "BadFieldValue/Gun: components[0] (ResTank).speed: expected a number"},
        {"PathOutOfTheNestedTree",
         R"({ "children": [ { "name": "Deck" }, { "template": "Gun", "set": { "#ResTank": { "body": "Deck" } } } ] })",
         "PathOutOfTheNestedTree/Gun: components[0] (ResTank).body: no object \"Deck\""},
        {"UnknownKey", R"({ "children": [ { "template": "Gun", "colour": 1 } ] })",
         "UnknownKey/Gun: colour: unknown field of a nested template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::ClearCaptured();
        if (c.json) WriteTemplate(c.name, c.json);
        EXPECT_EQ(Resources::Instantiate(c.name), nullptr);
        // Stays true once any captured line contains the text, so the position of that line does
        // not matter.
        bool found = false;
        for (const std::string& line : EngineLines())
            found = found || line.find(c.line) != std::string::npos;
        EXPECT_TRUE(found) << ::testing::PrintToString(EngineLines());
    }
    // Checked once after all cases, so an object left over from any of them shows up here, such as
    // the outer root or the Deck child beside a faulty placement.
    EXPECT_EQ(World::ObjectCount(), 0u);
}

} // namespace
