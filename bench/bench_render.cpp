// The render load of a busy battle: 400 models of three primitives each (hull, head, barrel; one in
// eight dissolving), 128 particle emitters, a directional light with shadows, bloom on the camera,
// at 1280 x 720.
//
// Two runs of that scene:
//   BM_FrameGl      real GL under SDL's offscreen driver (Mesa llvmpipe), glFinish every frame, so the
//                   time is the whole frame; "fps" is frames per wall-clock second and the CPU column is
//                   the calling thread, which also shades the vertices on llvmpipe.
//   BM_FrameCpuSide the null backend: only our side of the frame (moving the models, stepping
//                   particles, culling, batching, shadow fitting, building quads), plus heap
//                   allocations per frame, which must stay at zero once warm.
//
// And a real late level at its peak: the scene built from the shipped data as the game builds it, the
// bot playing it undrawn until the wave is in full swing, then every frame drawn on the null backend
// while the bot plays on:
//   BM_LateLevelCpuSide the whole frame (the game's step, its screens and our side of the drawing) in
//                   processor time of this thread: median and 95th percentile, the same undrawn for
//                   comparison, and the draw calls the frame takes on desktop GL ("draws": shadow,
//                   mesh, particle, line and screen-quad batches, neighbouring mesh batches that
//                   differ only in their mesh drawn by one call; bloom's full-screen passes aside).
//   BM_LateLevelGl  the same peak drawn by GL.
//
// IRONHULL_BENCH_SCREENSHOTS=<folder> keeps a frame of each GL run there (battle.png: the first measured
// frame; late-level.png: the last), so that two builds can be compared picture for picture.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/platform/SaveFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "game/core/levels/LevelTable.h"
#include "game/core/manager/Manager.h"
#include "tools/bot/BotPlayer.h"
#include "tools/bot/BotRun.h"
#include "tools/bot/ScreenReader.h"

#include "bench/support/AllocationCounter.h"

using namespace engine;

namespace {

constexpr int kModels = 400;
constexpr int kEmitters = 128;

// Models wander in circles so every transform changes every frame, as units do.
struct Wander : Component {
    float radius = 1.f;
    float speed = 1.f;
    float phase = 0.f;
    glm::vec3 centre{0.f};
    void OnUpdate() override {
        phase += speed * Clock::DeltaTime();
        GetNode().SetPosition(centre + glm::vec3(std::sin(phase), 0.f, std::cos(phase)) * radius);
        GetNode().SetEulerAngles({0.f, glm::degrees(phase) + 90.f, 0.f});
    }
};

std::unique_ptr<Window> gWindow;

void BuildScene() {
    Statics::ResetAll();
    Log::SetEcho(false);
    Clock::UseFixedDelta(1.0 / 60.0);
    Screen::SetSize(1280, 720);
    RenderSettings::SetShadowsEnabled(true);
    RenderSettings::SetAmbientColor({0.35f, 0.38f, 0.45f, 1.f});

    Object* cameraObject = World::CreateObject("Player Camera");
    cameraObject->GetNode().SetPosition({0.f, 28.f, -70.f});
    cameraObject->GetNode().SetEulerAngles({22.f, 0.f, 0.f});
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->isMain = true;
    camera->farClip = 400.f;
    camera->bloom.isEnabled = true;

    Object* sun = World::CreateObject("Directional Light");
    sun->GetNode().SetEulerAngles({50.f, 30.f, 0.f});
    sun->AddComponent<Light>()->intensity = 0.9f;

    Object* ground = World::CreateObject("Ground");
    ground->GetNode().SetLocalScale({16.f, 1.f, 16.f});
    ground->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Plane),
                                       Material::Create(ShaderKind::Lit, {0.35f, 0.5f, 0.25f, 1.f}));

    const glm::vec4 paints[] = {{0.3f, 0.4f, 0.25f, 1.f},
                                {0.6f, 0.2f, 0.2f, 1.f},
                                {0.2f, 0.3f, 0.7f, 1.f},
                                {0.7f, 0.6f, 0.2f, 1.f},
                                {0.5f, 0.5f, 0.5f, 1.f}};
    std::shared_ptr<Material> lit[5];
    for (int i = 0; i < 5; ++i)
        lit[i] = Material::Create(ShaderKind::Lit, paints[i]);
    auto dissolve = Material::Create(ShaderKind::Dissolve, {0.8f, 0.8f, 0.8f, 1.f});
    dissolve->SetFloat("_SliceAmount", 0.3f);

    World::BeginBatch();
    for (int i = 0; i < kModels; ++i) {
        const int row = i / 20, col = i % 20;
        Object* root = World::CreateObject("Model");
        auto* wander = root->AddComponent<Wander>();
        wander->centre = {(static_cast<float>(col) - 9.5f) * 7.f, 0.6f, static_cast<float>(row) * 7.f - 40.f};
        wander->radius = 1.f + static_cast<float>(i % 3);
        wander->speed = 0.5f + 0.1f * static_cast<float>(i % 7);
        wander->phase = static_cast<float>(i);
        const auto& paint = i % 8 == 0 ? dissolve : lit[i % 5];
        auto part = [&](PrimitiveType type, glm::vec3 at, glm::vec3 size, glm::vec3 euler = glm::vec3(0.f)) {
            Object* o = World::CreateObject("Part", &root->GetNode());
            o->GetNode().SetLocalPosition(at);
            o->GetNode().SetLocalScale(size);
            o->GetNode().SetLocalEulerAngles(euler);
            o->AddComponent<MeshRenderer>(Mesh::Primitive(type), paint);
        };
        part(PrimitiveType::Box, {0.f, 0.f, 0.f}, {2.f, 1.f, 3.f});
        part(PrimitiveType::Sphere, {0.f, 0.8f, 0.f}, {1.2f, 1.2f, 1.2f});
        part(PrimitiveType::Cylinder, {0.f, 0.9f, 1.2f}, {0.25f, 0.8f, 0.25f}, {90.f, 0.f, 0.f});
    }
    for (int i = 0; i < kEmitters; ++i) {
        Object* o = World::CreateObject("Smoke");
        o->GetNode().SetPosition(
            {(static_cast<float>(i % 16) - 7.5f) * 8.f, 1.f, static_cast<float>(i / 16) * 9.f - 35.f});
        o->GetNode().SetEulerAngles({-90.f, 0.f, 0.f});
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->emissionRate = 20.f;
        ps->lifetime = 1.f;
        ps->startSpeed = 2.f;
        ps->startSize = 0.6f;
        ps->startColor = {1.f, 0.6f, 0.2f, 1.f};
        ps->endColor = {0.4f, 0.1f, 0.f, 0.f};
    }
    World::EndBatch();
}

void Report(benchmark::State& state) {
    const Renderer::Stats& s = Renderer::LastStats();
    state.counters["batches"] = s.batches;
    state.counters["meshDraws"] = s.meshDraws;
    state.counters["instances"] = s.instances;
    state.counters["shadowBatches"] = s.shadowBatches;
    state.counters["particles"] = s.particles;
    state.counters["views"] = s.views;
    state.counters["particleBatches"] = s.particleBatches;
    state.counters["lineBatches"] = s.lineBatches;
    state.counters["quadBatches"] = s.screenQuadBatches;
}

// Where to keep a GL run's frame, or empty.
std::string ScreenshotPath(const char* name) {
    const char* folder = std::getenv("IRONHULL_BENCH_SCREENSHOTS");
    return folder ? (std::filesystem::path(folder) / name).string() : std::string();
}

void BM_FrameGl(benchmark::State& state) {
    if (!gWindow) {
        state.SkipWithError("no GL window under the offscreen driver");
        return;
    }
    BuildScene();
    if (!Renderer::UseGL(*gWindow)) {
        state.SkipWithError("the GL renderer did not start");
        return;
    }
    // Warm up: uploads, shader variants, a full particle population.
    World::RunFrames(90);
    glFinish();
    const std::string shot = ScreenshotPath("battle.png");
    if (!shot.empty()) Window::SaveScreenshot(shot);
    for (auto _ : state) {
        World::Step();
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Report(state);
    Renderer::UseNull();
    Statics::ResetAll();
}
BENCHMARK(BM_FrameGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FrameCpuSide(benchmark::State& state) {
    Renderer::UseNull();
    BuildScene();
    World::RunFrames(90);
    const long before = bench::AllocationCount();
    for (auto _ : state)
        World::Step();
    state.counters["allocsPerFrame"] = static_cast<double>(bench::AllocationCount() - before) /
                                       static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Report(state);
    Statics::ResetAll();
}
BENCHMARK(BM_FrameCpuSide)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- a late level at its peak

// A heavy late level: with seed 1 the bot has 25 enemies alive at once (with their missiles, blasts and
// wrecks) a little under three minutes in, and more than thirty later on.
constexpr int kLateLevel = 90;
constexpr unsigned long long kLateSeed = 1;
// Mid-wave: the first frame with this many enemies alive, or this much game time, whichever comes first.
constexpr int kPeakEnemies = 25;
constexpr double kPeakLatestSeconds = 240.0;
// Undrawn frames timed just before the peak, for comparison.
constexpr int kUndrawnSamples = 300;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0.0;
    const size_t at = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

// The level as the bot plays it, stepped one frame at a time; the frame's processor time is returned.
class LateLevel {
public:
    bool Start(Window* gl = nullptr) {
        Statics::ResetAll();
        Renderer::UseNull();
        if (gl && !Renderer::UseGL(*gl)) return false;
        Log::SetEcho(false);
        Clock::UseFixedDelta(1.0 / 60.0);
        Random::Seed(kLateSeed);
        InputScript::SetScreenSize(1280, 720);
        std::string pattern = (std::filesystem::temp_directory_path() / "ironhull-bench-XXXXXX").string();
        if (const char* made = mkdtemp(pattern.data())) saveDir = made;
        SaveFile::SetDirectoryForTests(saveDir);
        Resources::InstallSceneBuilder();
        World::SetPhaseEnabled(World::Phase::Render, false);
        if (!World::BuildScene(game::LevelTable::LevelSceneName(kLateLevel))) return false;
        begin = Clock::Time();
        undrawn.clear();
        undrawnAllocations.clear();
        while (Clock::Time() - begin < kPeakLatestSeconds) {
            const game::Manager* m = game::Manager::m.Get();
            if (m && m->aliveEnemyCount >= kPeakEnemies) break;
            if (undrawn.size() == kUndrawnSamples) {
                undrawn.erase(undrawn.begin());
                undrawnAllocations.erase(undrawnAllocations.begin());
            }
            const long allocations = bench::AllocationCount();
            undrawn.push_back(Frame());
            undrawnAllocations.push_back(bench::AllocationCount() - allocations);
        }
        World::SetPhaseEnabled(World::Phase::Render, true);
        return true;
    }
    double Frame() {
        bot::ScreenReader::Read(seen);
        bot::BotRun::Steer(player, seen, pointingFrames);
        const double start = ThreadSeconds();
        World::Step();
        return ThreadSeconds() - start;
    }
    void Stop() {
        World::SetPhaseEnabled(World::Phase::UiEvents, true);
        Statics::ResetAll();
        SaveFile::SetDirectoryForTests({});
        std::error_code ec;
        if (!saveDir.empty()) std::filesystem::remove_all(saveDir, ec);
        saveDir.clear();
    }
    double GameSeconds() const { return Clock::Time() - begin; }
    std::vector<double> undrawn;
    std::vector<long> undrawnAllocations;

private:
    bot::ScreenState seen;
    bot::BotPlayer player;
    int pointingFrames = 0;
    double begin = 0.0;
    std::filesystem::path saveDir;
};

void BM_LateLevelCpuSide(benchmark::State& state) {
    LateLevel level;
    if (!level.Start()) {
        state.SkipWithError("the late level's scene could not be built");
        level.Stop();
        return;
    }
    const double peakAt = level.GameSeconds();
    const int peakEnemies = game::Manager::m ? game::Manager::m->aliveEnemyCount : 0;
    for (int i = 0; i < 30; ++i)
        level.Frame();
    std::vector<double> drawn;
    drawn.reserve(static_cast<size_t>(state.max_iterations));
    std::vector<double> draws;
    draws.reserve(static_cast<size_t>(state.max_iterations));
    const long before = bench::AllocationCount();
    for (auto _ : state) {
        const double spent = level.Frame();
        state.SetIterationTime(spent);
        drawn.push_back(spent);
        draws.push_back(Renderer::LastStats().Draws());
    }
    const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocsPerFrame"] = static_cast<double>(bench::AllocationCount() - before) / frames;
    state.counters["medianMs"] = Percentile(drawn, 0.5) * 1e3;
    state.counters["p95Ms"] = Percentile(drawn, 0.95) * 1e3;
    state.counters["undrawnMedianMs"] = Percentile(level.undrawn, 0.5) * 1e3;
    long undrawnAllocations = 0;
    for (long a : level.undrawnAllocations)
        undrawnAllocations += a;
    state.counters["undrawnAllocsPerFrame"] =
        static_cast<double>(undrawnAllocations) / static_cast<double>(std::max<size_t>(level.undrawnAllocations.size(), 1));
    state.counters["drawsMedian"] = Percentile(draws, 0.5);
    state.counters["drawsP95"] = Percentile(draws, 0.95);
    state.counters["drawsMax"] = Percentile(draws, 1.0);
    Report(state);
    state.counters["screenQuads"] = Renderer::LastStats().screenQuads;
    state.counters["peakAtS"] = peakAt;
    state.counters["enemies"] = peakEnemies;
    level.Stop();
}
// At least 600 frames (ten seconds of the fight), however briefly the benchmarks are asked to run.
BENCHMARK(BM_LateLevelCpuSide)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

// The same peak drawn by GL, a second of it.
void BM_LateLevelGl(benchmark::State& state) {
    LateLevel level;
    if (!gWindow) {
        state.SkipWithError("no GL window under the offscreen driver");
        return;
    }
    if (!level.Start(gWindow.get())) {
        state.SkipWithError("the late level's scene could not be built on GL");
        level.Stop();
        return;
    }
    for (int i = 0; i < 30; ++i)
        level.Frame();
    glFinish();
    const std::string shot = ScreenshotPath("late-level.png");
    int64_t left = state.max_iterations;
    for (auto _ : state) {
        if (!shot.empty() && --left == 0) Window::SaveScreenshot(shot);
        level.Frame();
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Report(state);
    state.counters["draws"] = Renderer::LastStats().Draws();
    level.Stop();
    Renderer::UseNull();
}
BENCHMARK(BM_LateLevelGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    gWindow = std::make_unique<Window>();
    WindowOptions options;
    options.width = 1280;
    options.height = 720;
    options.hasVsync = false;
    if (!gWindow->Open(options)) {
        std::fprintf(stderr, "bench_render: no GL window; only the CPU side runs\n");
        gWindow.reset();
    } else {
        std::fprintf(stderr, "bench_render: %s\n", gWindow->GlVersion().c_str());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Renderer::UseNull();
    gWindow.reset();
    return 0;
}
