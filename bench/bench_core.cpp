// Costs of the engine core: making and destroying objects, stepping many routines, dispatching
// per-frame steps.
#include <benchmark/benchmark.h>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// A component whose update is one float addition, so a frame of many of them costs mostly the
// dispatch.
struct Spinner : Component {
    float angle = 0.f;
    void OnUpdate() override { angle += Clock::DeltaTime(); }
};

// Every benchmark here calls this first, because they share one static world and clock. With the
// fixed delta a step is 1/60 s of game time however long it really takes.
void Fresh() {
    Statics::ResetAll();
    Log::SetEcho(false);
    Clock::UseFixedDelta(1.0 / 60.0);
}

void BM_CreateAndDestroy10k(benchmark::State& state) {
    Fresh();
    for (auto _ : state) {
        World::BeginBatch();
        for (int i = 0; i < 10000; ++i) {
            Object* o = World::CreateObject("Small");
            o->AddComponent<Spinner>();
        }
        World::EndBatch();
        // Relies on Roots() staying valid while Destroy is called on its objects. The step after
        // it is timed too, so the frame's share of the destruction counts.
        for (Object* o : World::Roots()) World::Destroy(o);
        World::Step();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CreateAndDestroy10k)->Unit(benchmark::kMillisecond);

// Never returns, so the number of live routines stays constant. The counter is a reference: it
// must exist for as long as the routines are resumed.
Routine Tick(int& counter) {
    for (;;) {
        co_await NextFrame();
        ++counter;
    }
}

void BM_Step10kRoutines(benchmark::State& state) {
    Fresh();
    Object* owner = World::CreateObject("Owner");
    int counter = 0;
    for (int i = 0; i < 10000; ++i) World::StartRoutine(owner, Tick(counter));
    World::Step();
    for (auto _ : state) World::Step();
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Step10kRoutines)->Unit(benchmark::kMicrosecond);

void BM_Step10kSecondsWaits(benchmark::State& state) {
    Fresh();
    Object* owner = World::CreateObject("Owner");
    int counter = 0;
    // The lambda captures nothing and takes the counter as a parameter: captures would live in the
    // temporary lambda object, which is gone when the routine resumes.
    for (int i = 0; i < 10000; ++i)
        World::StartRoutine(owner, [](int& c) -> Routine {
            for (;;) {
                // Half a second is about 30 steps, and all the waits begin together, so most steps
                // only pay for routines that are not due.
                co_await Seconds(0.5f);
                ++c;
            }
        }(counter));
    World::Step();
    for (auto _ : state) World::Step();
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Step10kSecondsWaits)->Unit(benchmark::kMicrosecond);

void BM_Step1kUpdatingComponents(benchmark::State& state) {
    Fresh();
    for (int i = 0; i < 1000; ++i) World::CreateObject("Unit")->AddComponent<Spinner>();
    World::Step();
    for (auto _ : state) World::Step();
}
BENCHMARK(BM_Step1kUpdatingComponents)->Unit(benchmark::kMicrosecond);

IRONHULL_REGISTER_COMPONENT_AS(Spinner, "BenchSpinner", [](Spinner& c, FieldReader& f) { f("angle", c.angle); });

// The same through data: a two-object template with a component that has a field.
void BM_InstantiateAndDestroy10k(benchmark::State& state) {
    Fresh();
    std::filesystem::path root = std::filesystem::temp_directory_path() / "ironhull-bench-data";
    std::filesystem::create_directories(root / "templates");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before LoadTemplate reads it.
    std::ofstream(root / "templates" / "Small.json")
        << R"({ "name": "Small", "components": [ { "type": "BenchSpinner", "angle": 1 } ],
                "children": [ { "name": "Part", "position": [0, 1, 0] } ] })";
    Resources::SetDataRoot(root);
    auto source = Resources::LoadTemplate("Small");
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) Resources::Instantiate(*source, glm::vec3(static_cast<float>(i), 0, 0));
        for (Object* o : World::Roots()) World::Destroy(o);
        World::Step();
    }
    // An item is one template instance, which is two objects.
    state.SetItemsProcessed(state.iterations() * 10000);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_InstantiateAndDestroy10k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
