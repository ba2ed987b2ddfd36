// The game executable. Without --headless it opens a window; with it, it steps a scene built from data
// with a fixed time step and no display, for tests, the bot and benchmarks.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/audio/Audio.h"
#include "engine/input/EventPump.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Leaderboard.h"
#include "engine/platform/SaveFile.h"
#include "engine/platform/Services.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "game/core/levels/LevelTable.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasPlay.h"
#include "tools/bot/BotRun.h"
#include "tools/headless/InputScriptFile.h"
#include "tools/headless/ScreenPrinter.h"

#include <SDL.h>

namespace {

struct Options {
    bool headless = false;
    std::string scene = "Boot";
    long frames = 600;
    bool framesGiven = false;
    unsigned long long seed = 1;
    bool mobile = false;
    bool fullscreen = false;
    std::string screenshot;
    // 1 to 100, 0 for the endless scene, -1 when not given.
    int level = -1;
    bool bot = false;
    std::string saveDir;
    std::string input;
    bool printScreen = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: ironhull [--headless] [--scene NAME] [--frames N] [--seed N] [--mobile]\n"
                 "                [--fullscreen] [--screenshot FILE] [--level N|endless [--bot]]\n"
                 "                [--save-dir DIR] [--input FILE] [--print-screen]\n"
                 "  --headless    no window: step the scene with a fixed 1/60 s time step\n"
                 "  --scene       the scene to start in (default: the boot scene)\n"
                 "  --frames      how many frames to run (headless default 600; in a window, until closed)\n"
                 "  --seed        the random seed (default 1)\n"
                 "  --mobile      behave as on a phone: touch sticks instead of mouse look\n"
                 "  --fullscreen  start in fullscreen (F11 toggles)\n"
                 "  --screenshot  write the last frame to this PNG file (with --frames or --input)\n"
                 "  --level       start in that level's scene (1 to 100, or endless)\n"
                 "  --bot         with --headless and --level: play the level and print how it went\n"
                 "  --save-dir    read and write the save file in DIR (the bot: instead of a temporary one)\n"
                 "  --input       play this input script (see tools/headless/InputScriptFile.h) with a fixed\n"
                 "                1/60 s step; without --frames the run ends a second after its last event\n"
                 "  --print-screen  at the end of a headless run, print the texts of every shown screen,\n"
                 "                the top one first\n");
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
            o.framesGiven = true;
        } else if (a == "--mobile") {
            o.mobile = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--screenshot" && value(v) && !v.empty()) {
            o.screenshot = std::string(v);
        } else if (a == "--seed" && value(v) && ParseNumber(v, o.seed)) {
        } else if (a == "--level" && value(v) &&
                   (v == "endless" ? (o.level = 0, true)
                                   : ParseNumber(v, o.level) && o.level >= 1 && o.level <= game::LevelTable::kLevelCount)) {
            o.scene = o.level == 0 ? std::string(game::LevelTable::kEndlessScene) : game::LevelTable::LevelSceneName(o.level);
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--save-dir" && value(v) && !v.empty()) {
            o.saveDir = std::string(v);
        } else if (a == "--input" && value(v) && !v.empty()) {
            o.input = std::string(v);
        } else if (a == "--print-screen") {
            o.printScreen = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return -1;
        } else {
            std::fprintf(stderr, "ironhull: bad argument: %s\n", argv[i]);
            Usage();
            return 2;
        }
    }
    if (o.bot && (!o.headless || o.level < 0)) {
        std::fprintf(stderr, "ironhull: --bot plays a level headless: give --headless and --level\n");
        return 2;
    }
    if (!o.input.empty() && o.bot) {
        std::fprintf(stderr, "ironhull: --input plays a script, and not with --bot\n");
        return 2;
    }
    if (o.printScreen && !o.headless) {
        std::fprintf(stderr, "ironhull: --print-screen is for headless runs: give --headless\n");
        return 2;
    }
    return 0;
}

int RunHeadlessScene(const Options& o) {
    if (o.bot) {
        bot::BotRun::Options b;
        b.level = o.level;
        b.seed = o.seed;
        b.saveDir = o.saveDir;
        b.isScreenPrinted = o.printScreen;
        if (o.framesGiven) b.timeLimit = static_cast<double>(o.frames) / 60.0;
        return bot::BotRun::Main(b);
    }
    headless::InputScriptFile script;
    if (!o.input.empty()) {
        std::string error;
        if (!script.Load(o.input, error)) {
            std::fprintf(stderr, "ironhull: bad input script: %s\n", error.c_str());
            return 2;
        }
    }
    long frames = o.frames;
    if (!o.input.empty() && !o.framesGiven) frames = static_cast<long>(std::ceil((script.EndTime() + 1.0) * 60.0));
    engine::Clock::UseFixedDelta(1.0 / 60.0);
    engine::Random::Seed(o.seed);
    if (!engine::World::BuildScene(o.scene)) {
        std::fprintf(stderr, "ironhull: scene \"%s\" could not be built\n", o.scene.c_str());
        return 2;
    }
    engine::InputScript::SetScreenSize(1280, 720);
    // Script times run on while the game is paused, so that a script can resume it.
    const double begin = engine::Clock::RealTimeSinceStartup();
    long ran = 0;
    for (; ran < frames && !engine::World::IsQuitRequested(); ++ran) {
        script.Feed(engine::Clock::RealTimeSinceStartup() - begin);
        engine::World::Step();
    }
    if (o.printScreen) headless::ScreenPrinter::PrintShown();
    std::printf("scene \"%s\": %ld frames, %.3f s of game time, %zu objects\n",
                engine::World::SceneName().c_str(), ran, engine::Clock::Time(), engine::World::ObjectCount());
    return 0;
}

bool IsStrikeButtonUp() {
    const game::CanvasPlay* hud = game::Manager::canvasPlay.Get();
    const engine::Button* button = hud ? hud->GetSateliteButton() : nullptr;
    return button && button->GetObject().ActiveInHierarchy();
}

// The shortest frame of a windowed run.
constexpr double kMinFrameSeconds = 1.0 / 60.0;

// Every way out of a headless run tears the world down the same way: objects, their routines and
// every static reset before the process ends.
int RunHeadless(const Options& o) {
    const int status = RunHeadlessScene(o);
    std::fflush(stdout);
    engine::Statics::ResetAll();
    return status;
}

int RunWindow(const Options& o) {
    headless::InputScriptFile script;
    if (!o.input.empty()) {
        std::string error;
        if (!script.Load(o.input, error)) {
            std::fprintf(stderr, "ironhull: bad input script: %s\n", error.c_str());
            return 2;
        }
    }
    engine::Window window;
    engine::WindowOptions wo;
    wo.isFullscreen = o.fullscreen;
    if (!window.Open(wo)) {
        std::fprintf(stderr, "ironhull: no window could be opened (is there a display?); "
                             "run with --headless to play without one\n");
        return 1;
    }
    engine::Renderer::UseGL(window);
    engine::Services::UsePlatform();
    engine::Leaderboard::UsePlatform();
    engine::Audio::OpenDevice();
    engine::EventPump::Install();
    engine::EventPump::SetWindowEventHandler([](const SDL_Event& e) { engine::Window::HandleEvent(e); });
    // A script plays the same run every time: a fixed step and the given seed, as headless.
    const bool isScripted = !o.input.empty();
    if (isScripted) {
        engine::Clock::UseFixedDelta(1.0 / 60.0);
        engine::Random::Seed(o.seed);
    } else {
        engine::Clock::UseRealTime();
        engine::Random::Seed(o.seed ? o.seed : static_cast<unsigned long long>(SDL_GetPerformanceCounter()));
    }

    // The world goes before the window whose renderer it draws with, on every way out.
    const auto closeDown = [&window](int status) {
        engine::Statics::ResetAll();
        engine::Renderer::WindowClosing(window);
        window.Close();
        return status;
    };
    if (!engine::World::BuildScene(o.scene)) {
        std::fprintf(stderr, "ironhull: scene \"%s\" could not be built\n", o.scene.c_str());
        return closeDown(2);
    }
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    // A script without --frames ends a second after its last event.
    long frames = o.frames;
    const bool hasEnd = o.framesGiven || isScripted;
    if (isScripted && !o.framesGiven) frames = static_cast<long>(std::ceil((script.EndTime() + 1.0) * 60.0));
    const double begin = engine::Clock::RealTimeSinceStartup();
    for (long frame = 0; engine::Window::IsOpen() && !engine::World::IsQuitRequested(); ++frame) {
        if (hasEnd && frame >= frames) break;
        if (!o.screenshot.empty() && hasEnd && frame == frames - 1) engine::Window::SaveScreenshot(o.screenshot);
        if (isScripted) script.Feed(engine::Clock::RealTimeSinceStartup() - begin);
        uint64_t now = SDL_GetPerformanceCounter();
        double delta = static_cast<double>(now - last) / ticks;
        last = now;
        // Mouse look needs relative mode while the player steers, and a free cursor otherwise. The
        // strike's button frees it too: a locked cursor could never reach it, and the stunned elite
        // would wait for its strike for ever.
        engine::Input::SetRelativeMouse(!engine::Services::IsMobile() && game::Manager::m &&
                                        game::Manager::m->CanControl() && !IsStrikeButtonUp());
        engine::World::Step(delta);
        // At most 60 frames a second: the elites' contact damage lands once a frame, so its rate must
        // not grow with the display's refresh.
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / ticks;
        if (spent < kMinFrameSeconds)
            SDL_Delay(static_cast<Uint32>((kMinFrameSeconds - spent) * 1000.0));
    }
    return closeDown(0);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (int status = Parse(argc, argv, options)) return status < 0 ? 0 : status;

    // Bad data stops the game before it starts, with every file and field at fault listed.
    // A bad level table builds none of its scenes: its own faults are the errors, not one line per
    // level scene it would have made.
    // Each error is printed once, below, rather than also as the loader's log line.
    engine::Log::SetEcho(false);
    const std::vector<std::string> tableFaults = game::LevelTable::Faults();
    auto errors = engine::Resources::ValidateAll(tableFaults.empty() ? game::LevelTable::SceneNames()
                                                                     : std::vector<std::string>{});
    errors.insert(errors.end(), tableFaults.begin(), tableFaults.end());
    engine::Log::SetEcho(true);
    if (!errors.empty()) {
        for (const std::string& e : errors) std::fprintf(stderr, "ironhull: bad data: %s\n", e.c_str());
        return 2;
    }
    engine::Resources::InstallSceneBuilder();

    if (options.mobile) engine::Services::SetMobileOverride(true);
    if (!options.saveDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.saveDir, ec);
        if (ec || !std::filesystem::is_directory(options.saveDir)) {
            std::fprintf(stderr, "ironhull: the save folder %s cannot be made: %s\n", options.saveDir.c_str(),
                         ec ? ec.message().c_str() : "not a folder");
            return 2;
        }
        engine::SaveFile::SetDirectoryForTests(options.saveDir);
    }
    if (options.headless) return RunHeadless(options);
    return RunWindow(options);
}
