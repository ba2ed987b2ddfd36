#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineEntry.h"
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

struct Stepper : engine::Component {
    int steps = 0;
    int guis = 0;
    void OnStart() override {}
    void OnUpdate() override { ++steps; }
    void OnLateUpdate() override {}
    void OnGui() override { ++guis; }
};

engine::Routine WaitAFrame(int& ended) {
    co_await engine::NextFrame();
    ++ended;
}

// A level that grows heavier in play than ever before (a wave larger than any so far, made in one batch
// inside another, every part stepping, each unit running a routine, all of it destroyed again) grows
// none of the world's own lists once their room was reserved at the start. The units' own memory is
// taken ahead here too, as the pools' reserve does in the game.
TEST_F(SteadyFrameAllocationTest, ListsReservedAheadGrowNoneAtANewHigh) {
    constexpr size_t kUnits = 300;
    engine::ObjectBlocks().Reserve(sizeof(Object), 2 * kUnits + 2);
    engine::ComponentBlocks().Reserve(sizeof(Stepper), 2 * kUnits + 2);
    // Each object's component list and each root's list of one child.
    engine::ListBlocks().Reserve(sizeof(void*), 4 * kUnits + 4);
    engine::FrameBlocks().Reserve(sizeof(engine::RoutineEntry), kUnits + 1);
    int ended = 0;
    {
        // Routine frames made and dropped: the recycler keeps them, the world's lists never saw them.
        std::vector<engine::Routine> frames;
        frames.reserve(kUnits);
        for (size_t i = 0; i < kUnits; ++i) frames.push_back(WaitAFrame(ended));
    }
    World::ListRoom room;
    room.objects = room.walk = 2 * kUnits + 1;
    room.handles = 4 * kUnits + 2;
    room.updates = room.lates = room.guis = room.starting = 2 * kUnits;
    room.routines = kUnits;
    room.walks = 4;
    room.walkStack = 4;
    World::ReserveLists(room);

    std::vector<Object*> roots;
    std::vector<Stepper*> parts;
    size_t stepped = 0;
    roots.reserve(kUnits);
    parts.reserve(kUnits);
    const auto wave = [&](size_t units) {
        roots.clear();
        parts.clear();
        World::BeginBatch();
        World::BeginBatch();
        for (size_t i = 0; i < units; ++i) {
            Object* root = World::CreateObject("Unit");
            root->AddComponent<Stepper>();
            Object* part = World::CreateObject("Part", &root->GetNode());
            parts.push_back(part->AddComponent<Stepper>());
            roots.push_back(root);
        }
        World::EndBatch();
        World::EndBatch();
        for (Object* root : roots) World::StartRoutine(root, WaitAFrame(ended));
        Frames(2);
        for (const Stepper* part : parts)
            if (part->steps == 2 && part->guis == 2) ++stepped;
        for (Object* root : roots) World::Destroy(root);
        Frames(1);
    };
    // The first of a kind (names, hooks) before counting.
    wave(1);
    ASSERT_EQ(ended, 1);
    ASSERT_EQ(stepped, 1u);

    const long before = allocations::Count();
    wave(kUnits);
    // The sanitizer build hands every recycled block back to the heap.
    if (engine::BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    EXPECT_EQ(ended, static_cast<int>(kUnits) + 1);
    EXPECT_EQ(stepped, kUnits + 1);
    EXPECT_EQ(World::ObjectCount(), 0u);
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
