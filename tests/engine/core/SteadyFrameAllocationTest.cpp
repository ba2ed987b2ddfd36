#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvent.h"
#include "tests/support/WorldFixture.h"
#include "tools/allocations/AllocationCounter.h"

using engine::Object;
using engine::World;

namespace {

class SteadyFrameAllocationTest : public test::WorldFixture {};

struct Hooked : engine::Component {
    int activations = 0;
    void OnActivate() override { ++activations; }
};

// What a pool does to a unit at each spawn and return, and what the player's input does each frame,
// once the first round has grown every buffer: none of it allocates again.
TEST_F(SteadyFrameAllocationTest, SwitchingSubtreesAndQueueingInputAllocatesNothingOnceWarm) {
    Object* unit = World::CreateObject("Unit");
    Hooked* hooked = unit->AddComponent<Hooked>();
    std::vector<Object*> parts;
    for (int i = 0; i < 6; ++i) {
        Object* part = World::CreateObject("Part");
        part->GetNode().SetParent(&unit->GetNode());
        part->AddComponent<Hooked>();
        parts.push_back(part);
    }
    const auto round = [&] {
        unit->SetActiveRecursive(false);
        engine::Input::Queue(engine::InputEvent{.kind = engine::InputEvent::Kind::MouseMove,
                                                .position = glm::vec2(10.f, 20.f)});
        engine::Input::Queue(engine::InputEvent{.kind = engine::InputEvent::Kind::KeyDown, .key = engine::Key::W});
        Frames(1);
        unit->SetActiveRecursive(true);
        parts[2]->SetActive(false);
        parts[2]->SetActive(true);
        engine::Input::Queue(engine::InputEvent{.kind = engine::InputEvent::Kind::KeyUp, .key = engine::Key::W});
        Frames(1);
    };
    for (int warm = 0; warm < 3; ++warm) round();
    const int activationsBefore = hooked->activations;

    const long before = allocations::Count();
    for (int i = 0; i < 20; ++i) round();
    EXPECT_EQ(allocations::Count() - before, 0);
    // The rounds did run their hooks.
    EXPECT_EQ(hooked->activations, activationsBefore + 20);
}

// Sounds start and end all through play: a voice started after others ended takes their place.
TEST(SteadyAudioAllocationTest, SilentVoicesStartedAfterOthersEndedAllocateNothing) {
    engine::SilentAudioBackend backend;
    const engine::AudioBackend::Mix mix{};
    const auto round = [&] {
        int voices[8];
        for (int& v : voices) v = backend.Start(nullptr, 0.5, 1.f, false, mix);
        const int looped = backend.Start(nullptr, 0.5, 1.f, true, mix);
        backend.Advance(0.25);
        EXPECT_TRUE(backend.IsSounding(voices[3]));
        EXPECT_DOUBLE_EQ(backend.Time(voices[3]), 0.25);
        backend.Stop(voices[0]);
        EXPECT_FALSE(backend.IsSounding(voices[0]));
        backend.Advance(0.5);
        for (int v : voices) EXPECT_FALSE(backend.IsSounding(v));
        EXPECT_DOUBLE_EQ(backend.Time(looped), 0.25);
        backend.Stop(looped);
    };
    round();
    const long before = allocations::Count();
    for (int i = 0; i < 10; ++i) round();
    EXPECT_EQ(allocations::Count() - before, 0);
}

} // namespace
