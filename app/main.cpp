// The game executable. Without --headless it opens a window; with it, it steps a scene built from data
// with a fixed time step and no display, for tests, the bot and benchmarks.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"

namespace {

struct Options {
    bool headless = false;
    std::string scene = "Boot";
    long frames = 600;
    unsigned long long seed = 1;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: ironhull [--headless] [--scene NAME] [--frames N] [--seed N]\n"
                 "  --headless   no window: step the scene with a fixed 1/60 s time step\n"
                 "  --scene      the scene to start in (default: the boot scene)\n"
                 "  --frames     how many frames to run headless (default 600)\n"
                 "  --seed       the random seed (default 1)\n");
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// 0 = parsed, otherwise the exit status.
int Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene" && value(v)) {
            o.scene = std::string(v);
        } else if (a == "--frames" && value(v) && ParseNumber(v, o.frames) && o.frames >= 0) {
        } else if (a == "--seed" && value(v) && ParseNumber(v, o.seed)) {
        } else if (a == "--help" || a == "-h") {
            Usage();
            return -1;
        } else {
            std::fprintf(stderr, "ironhull: bad argument: %s\n", argv[i]);
            Usage();
            return 2;
        }
    }
    return 0;
}

int RunHeadless(const Options& o) {
    engine::Clock::UseFixedDelta(1.0 / 60.0);
    engine::Random::Seed(o.seed);
    if (!engine::World::BuildScene(o.scene)) {
        std::fprintf(stderr, "ironhull: scene \"%s\" could not be built\n", o.scene.c_str());
        return 2;
    }
    long ran = 0;
    for (; ran < o.frames && !engine::World::IsQuitRequested(); ++ran) engine::World::Step();
    std::printf("scene \"%s\": %ld frames, %.3f s of game time, %zu objects\n",
                engine::World::SceneName().c_str(), ran, engine::Clock::Time(), engine::World::ObjectCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (int status = Parse(argc, argv, options)) return status < 0 ? 0 : status;

    // Bad data stops the game before it starts, with every file and field at fault listed.
    auto errors = engine::Resources::ValidateAll();
    if (!errors.empty()) {
        for (const std::string& e : errors) std::fprintf(stderr, "ironhull: bad data: %s\n", e.c_str());
        return 2;
    }
    engine::Resources::InstallSceneBuilder();

    if (options.headless) return RunHeadless(options);

    std::fprintf(stderr, "ironhull: the window is not available yet; run with --headless\n");
    return 1;
}
