#include <gtest/gtest.h>

#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Names.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TemplateRef.h"
#include "engine/resources/UiEvent.h"
#include "engine/ui/Text.h"
#include "tests/engine/resources/ResourceTestSupport.h"
#include "tools/allocations/AllocationCounter.h"

namespace restest {

// A component with a text field read from data, as a sound source names its clip, a template it
// leaves behind, as a unit names its wreck, and handlers named in data, as a screen's buttons do.
struct ResBeacon : engine::Component {
    engine::KeptText signal;
    engine::TemplateRef wreck;
    engine::UiEvent<> onSignal;
};
IRONHULL_REGISTER_COMPONENT(ResBeacon, [](ResBeacon& c, FieldReader& f) {
    f("signal", c.signal)("wreck", c.wreck)("onSignal", c.onSignal.bindings);
});

} // namespace restest

namespace {

using engine::Object;
using engine::Resources;
using engine::World;

class InstanceMemoryTest : public restest::ResourceFixture {};

constexpr const char* kSignal = "a call sign far too long for a string's own buffer";
constexpr const char* kLabel = "Armoured walker, long range";

// Units are made and destroyed all through play (a pool's first spawns, shots, radar rings), and so are
// screens (the retry screen when the tank is lost). Once a few have been made, another costs no heap
// call: its names, text fields, shown labels and their fonts, template paths and handler bindings
// (paths from the instance root included) longer than a string's own buffer, its colliders' records,
// its particle buffer and its lists all reuse what earlier ones left.
TEST_F(InstanceMemoryTest, UnitsMadeAndDestroyedAgainAllocateNothingOnceWarm) {
    WriteTemplate("Wrecks/Long-range armoured walker", R"({ "name": "Wreck" })");
    WriteTemplate("Walker", std::string(R"({ "name": "Long-range armoured walker", "components": [
        { "type": "ResBeacon", "signal": ")") + kSignal + R"(", "wreck": "Wrecks/Long-range armoured walker",
          "onSignal": [ { "target": "/Left sensor housing, upper", "method": "ResTurret.Fire", "argument": 2 },
                        { "target": "Left sensor housing, upper", "method": "ResTurret.Fire", "argument": 3 } ] },
        { "type": "CapsuleCollider", "radius": 0.5, "height": 2 },
        { "type": "ParticleSystem", "maxParticles": 300, "material": { "shader": "additive" } } ],
      "children": [ { "name": "Left sensor housing, upper", "components": [
        { "type": "SphereCollider", "radius": 0.25 }, { "type": "ResTurret" },
        { "type": "Text", "text": ")" + kLabel + R"(", "font": "DejaVuSans-Bold.ttf" },
        { "type": "LineRenderer", "positions": [[0, 0, 0], [0, 1, 0]] } ] } ] })");
    const std::shared_ptr<const engine::Template> walker = Resources::LoadTemplate("Walker");
    ASSERT_NE(walker, nullptr);

    int made = 0;
    const auto round = [&] {
        Object* a = Resources::Instantiate(*walker);
        Object* b = Resources::Instantiate(*walker);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->Name(), "Long-range armoured walker(Clone)");
        EXPECT_EQ(b->Name(), a->Name());
        ASSERT_NE(a->GetNode().Find("Left sensor housing, upper"), nullptr);
        const auto* label = a->GetNode().Find("Left sensor housing, upper")->GetObject().GetComponent<engine::Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), kLabel);
        EXPECT_EQ(label->font, "DejaVuSans-Bold.ttf");
        EXPECT_EQ(b->GetComponent<restest::ResBeacon>()->signal, kSignal);
        EXPECT_EQ(b->GetComponent<restest::ResBeacon>()->wreck.Path(), "Wrecks/Long-range armoured walker");
        restest::ResBeacon& beacon = *a->GetComponent<restest::ResBeacon>();
        ASSERT_EQ(beacon.onSignal.bindings.size(), 2u);
        EXPECT_EQ(beacon.onSignal.bindings[0].target, "/Left sensor housing, upper");
        EXPECT_EQ(beacon.onSignal.bindings[1].target, "Left sensor housing, upper");
        beacon.onSignal.Bind(beacon, engine::HandlerArgKind::None);
        EXPECT_EQ(beacon.onSignal.BoundCount(), 2u);
        engine::ParticleSystem* sparks = a->GetComponent<engine::ParticleSystem>();
        ASSERT_NE(sparks, nullptr);
        sparks->Emit(250);
        Frames(1);
        EXPECT_EQ(sparks->ParticleCount(), 250);
        World::Destroy(a);
        Frames(1);
        World::Destroy(b);
        Frames(1);
        made += 2;
    };
    // Past the first sweep of the table of instances, whose growth before it is a first of a kind.
    for (int warm = 0; warm < 150; ++warm) round();

    const long before = allocations::Count();
    for (int i = 0; i < 10; ++i) round();
    // The sanitizer build hands every recycled block back to the heap.
    if (engine::BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    EXPECT_EQ(made, 320);
}

// Effects alive at once beyond the most so far find buffers kept at a level's start rather than the heap.
TEST_F(InstanceMemoryTest, ParticleSystemsPastTheirHighFindKeptBuffers) {
    WriteTemplate("Dud", R"({ "name": "Dud", "components": [ { "type": "ParticleSystem", "maxParticles": 0 } ] })");
    WriteTemplate("Flare", R"({ "name": "Flare", "components": [ { "type": "ParticleSystem", "maxParticles": 300 } ] })");
    const std::shared_ptr<const engine::Template> dud = Resources::LoadTemplate("Dud");
    const std::shared_ptr<const engine::Template> flare = Resources::LoadTemplate("Flare");
    ASSERT_NE(dud, nullptr);
    ASSERT_NE(flare, nullptr);
    constexpr int kAtOnce = 12;
    const auto make = [&](const engine::Template& t) {
        std::vector<Object*> made;
        for (int i = 0; i < kAtOnce; ++i) made.push_back(Resources::Instantiate(t));
        return made;
    };
    const auto destroy = [&](const std::vector<Object*>& made) {
        for (Object* o : made) World::Destroy(o);
        Frames(1);
    };
    // Systems without a buffer warm everything else a system costs: its object, its lists.
    for (int warm = 0; warm < 150; ++warm) destroy(make(*dud));

    std::vector<Object*> flares;
    flares.reserve(kAtOnce);
    engine::ParticleSystem::KeepSpareBuffers(kAtOnce, 300);
    const long before = allocations::Count();
    for (int i = 0; i < kAtOnce; ++i) flares.push_back(Resources::Instantiate(*flare));
    if (engine::BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    for (Object* o : flares) {
        ASSERT_NE(o, nullptr);
        EXPECT_GE(o->GetComponent<engine::ParticleSystem>()->Particles().capacity(), 300u);
    }
    destroy(flares);
}

// A template loaded at a level's start is asked for again in play by its path, a text longer than a
// string's own buffer: finding it in the cache makes no string, whether it is asked by path or by a
// reference read from data.
TEST_F(InstanceMemoryTest, ATemplateAskedForAgainByALongPathCostsNoHeapCall) {
    const std::string path = "Effects/Explosion with debris and a column of smoke";
    WriteTemplate(path, R"({ "name": "Blast" })");
    const std::shared_ptr<const engine::Template> loaded = Resources::LoadTemplate(path);
    ASSERT_NE(loaded, nullptr);
    const engine::TemplateRef ref(path);
    const long before = allocations::Count();
    EXPECT_EQ(Resources::LoadTemplate(path), loaded);
    EXPECT_EQ(ref.Get(), loaded);
    EXPECT_EQ(allocations::Count() - before, 0);
}

// Objects of one name share its kept copy: renaming one must leave the others as they were.
TEST_F(InstanceMemoryTest, RenamingOneOfSeveralObjectsOfOneNameLeavesTheRest) {
    Object* first = World::CreateObject("Forward observation post, east");
    Object* second = World::CreateObject(std::string("Forward observation post, ") + "east");
    second->SetName("Forward observation post, west");
    EXPECT_EQ(first->Name(), "Forward observation post, east");
    EXPECT_EQ(second->Name(), "Forward observation post, west");
    EXPECT_EQ(World::FindByName("Forward observation post, west"), second);
    EXPECT_EQ(World::FindByName("Forward observation post, east"), first);
}

} // namespace
