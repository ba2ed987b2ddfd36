#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "tests/support/WorldFixture.h"

using engine::Object;
using engine::World;

namespace {

// A part that notes each of its per-frame, late and GUI hooks as "<label><u|l|g>" and, once, runs the
// scene's change when its label and hook are the ones named.
struct Part : engine::Component {
    char label = '?';
    static inline std::string* journal = nullptr;
    static inline std::function<void(char label, char hook)> onHook;
    void Hook(char hook) {
        *journal += journal->empty() ? "" : " ";
        *journal += label;
        *journal += hook;
        if (onHook) onHook(label, hook);
    }
    void OnUpdate() override { Hook('u'); }
    void OnLateUpdate() override { Hook('l'); }
    void OnGui() override { Hook('g'); }
};

// Five parts hooked in the order A to E, each on its own object: A, C and E run, B is switched off and
// D's object waits in a pool (inactive).
struct Scene {
    Object* objects[5] = {};
    Part* parts[5] = {};
    Object* Of(char label) { return objects[label - 'A']; }
    Part* PartOf(char label) { return parts[label - 'A']; }
};

struct PassCase {
    const char* name;
    char actor;
    char hook;
    std::function<void(Scene&)> change;
    // The frame the change is made in, and the one after.
    const char* during;
    const char* after;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class FramePassTest : public test::WorldFixture, public ::testing::WithParamInterface<PassCase> {
protected:
    void TearDown() override {
        Part::onHook = nullptr;
        Part::journal = nullptr;
        WorldFixture::TearDown();
    }
    std::string Frame() {
        std::string line;
        Part::journal = &line;
        World::Step();
        Part::journal = nullptr;
        return line;
    }
};

Part* MakePart(char label, bool active = true) {
    Object* o = World::CreateObject(std::string(1, label), nullptr, active);
    Part* p = o->AddComponent<Part>();
    p->label = label;
    return p;
}

// The order in which the passes visit the parts, when one of them switches, pools, destroys, moves or
// makes parts from inside a pass, is the order a walk over every part hooked in sees.
TEST_P(FramePassTest, PassesSeeChangesMadeInThemWhereTheyReachThem) {
    const PassCase& pc = GetParam();
    Scene scene;
    for (char label = 'A'; label <= 'E'; ++label) {
        Part* p = MakePart(label, label != 'D');
        scene.parts[label - 'A'] = p;
        scene.objects[label - 'A'] = &p->GetObject();
    }
    scene.PartOf('B')->SetEnabled(false);
    ASSERT_EQ(Frame(), "Au Cu Eu Al Cl El Ag Cg Eg");

    bool done = false;
    Part::onHook = [&](char label, char hook) {
        if (done || label != pc.actor || hook != pc.hook) return;
        done = true;
        pc.change(scene);
    };
    EXPECT_EQ(Frame(), pc.during);
    EXPECT_TRUE(done);
    EXPECT_EQ(Frame(), pc.after);
}

const PassCase kPassCases[] = {
    {"LaterSwitchedOff", 'A', 'u', [](Scene& s) { s.PartOf('C')->SetEnabled(false); },
     "Au Eu Al El Ag Eg", "Au Eu Al El Ag Eg"},
    {"EarlierSwitchedOff", 'C', 'u', [](Scene& s) { s.PartOf('A')->SetEnabled(false); },
     "Au Cu Eu Cl El Cg Eg", "Cu Eu Cl El Cg Eg"},
    // Switching on is no activation: a later part runs in the same pass.
    {"LaterSwitchedOn", 'A', 'u', [](Scene& s) { s.PartOf('B')->SetEnabled(true); },
     "Au Bu Cu Eu Al Bl Cl El Ag Bg Cg Eg", "Au Bu Cu Eu Al Bl Cl El Ag Bg Cg Eg"},
    {"EarlierSwitchedOn", 'C', 'u', [](Scene& s) { s.PartOf('B')->SetEnabled(true); },
     "Au Cu Eu Al Bl Cl El Ag Bg Cg Eg", "Au Bu Cu Eu Al Bl Cl El Ag Bg Cg Eg"},
    {"SwitchedOnInTheGuiPass", 'A', 'g', [](Scene& s) { s.PartOf('B')->SetEnabled(true); },
     "Au Cu Eu Al Cl El Ag Bg Cg Eg", "Au Bu Cu Eu Al Bl Cl El Ag Bg Cg Eg"},
    // Taken from its pool it waits for the next pass, which may be in the same frame.
    {"LaterTakenFromItsPool", 'A', 'u', [](Scene& s) { s.Of('D')->SetActive(true); },
     "Au Cu Eu Al Cl Dl El Ag Cg Dg Eg", "Au Cu Du Eu Al Cl Dl El Ag Cg Dg Eg"},
    {"EarlierTakenFromItsPoolInTheLatePass", 'E', 'l', [](Scene& s) { s.Of('D')->SetActive(true); },
     "Au Cu Eu Al Cl El Ag Cg Dg Eg", "Au Cu Du Eu Al Cl Dl El Ag Cg Dg Eg"},
    {"LaterPooled", 'A', 'u', [](Scene& s) { s.Of('E')->SetActive(false); }, "Au Cu Al Cl Ag Cg",
     "Au Cu Al Cl Ag Cg"},
    {"EarlierPooledInTheLatePass", 'E', 'l', [](Scene& s) { s.Of('A')->SetActive(false); },
     "Au Cu Eu Al Cl El Cg Eg", "Cu Eu Cl El Cg Eg"},
    {"PooledAndBackInItsOwnStep", 'C', 'u',
     [](Scene& s) {
         s.Of('C')->SetActive(false);
         s.Of('C')->SetActive(true);
     },
     "Au Cu Eu Al Cl El Ag Cg Eg", "Au Cu Eu Al Cl El Ag Cg Eg"},
    {"EarlierPooledAndBack", 'C', 'u',
     [](Scene& s) {
         s.Of('A')->SetActive(false);
         s.Of('A')->SetActive(true);
     },
     "Au Cu Eu Al Cl El Ag Cg Eg", "Au Cu Eu Al Cl El Ag Cg Eg"},
    {"SwitchedOffAndOnInItsOwnStep", 'C', 'u',
     [](Scene& s) {
         s.PartOf('C')->SetEnabled(false);
         s.PartOf('C')->SetEnabled(true);
     },
     "Au Cu Eu Al Cl El Ag Cg Eg", "Au Cu Eu Al Cl El Ag Cg Eg"},
    {"LaterDestroyed", 'A', 'u', [](Scene& s) { World::Destroy(s.Of('E')); }, "Au Cu Al Cl Ag Cg",
     "Au Cu Al Cl Ag Cg"},
    {"OwnObjectDestroyed", 'C', 'u', [](Scene& s) { World::Destroy(s.Of('C')); }, "Au Cu Eu Al El Ag Eg",
     "Au Eu Al El Ag Eg"},
    {"EarlierPartRemoved", 'C', 'u', [](Scene& s) { World::Destroy(s.PartOf('A')); },
     "Au Cu Eu Cl El Cg Eg", "Cu Eu Cl El Cg Eg"},
    {"LaterMovedUnderAPooledParent", 'A', 'u',
     [](Scene& s) { s.Of('E')->GetNode().SetParent(&s.Of('D')->GetNode(), false); }, "Au Cu Al Cl Ag Cg",
     "Au Cu Al Cl Ag Cg"},
    // A part made in a pass is hooked in after every other and waits for the next pass.
    {"MadeInAStep", 'A', 'u', [](Scene&) { MakePart('F'); }, "Au Cu Eu Al Cl El Fl Ag Cg Eg Fg",
     "Au Cu Eu Fu Al Cl El Fl Ag Cg Eg Fg"},
    // Taken from its pool and another made while the pass goes on past both places.
    {"PoolAndMakeInTheGuiPass", 'C', 'g',
     [](Scene& s) {
         s.Of('A')->SetActive(false);
         s.Of('D')->SetActive(true);
         MakePart('F');
     },
     "Au Cu Eu Al Cl El Ag Cg Eg", "Cu Du Eu Fu Cl Dl El Fl Cg Dg Eg Fg"},
};

INSTANTIATE_TEST_SUITE_P(Changes, FramePassTest, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
