/*
 * Runs one level without drawing it, a bot at the controls, and turns the result into printed
 * lines and an exit status. Main calls Play and formats the Outcome it returns. Play fixes the
 * clock step and the random seed, chooses the save folder, builds the scene, then repeats one
 * cycle: read the screen, steer, step the world, let the tally look. The engine's clock, phases
 * and save folder are global state, so Play puts the phases back and drops a temporary save before
 * it returns.
 */
#include "tools/bot/BotRun.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <stdlib.h>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/platform/SaveFile.h"
#include "engine/resources/Resources.h"
#include "tools/allocations/AllocationCounter.h"
#include "game/core/units/Entity.h"
#include "game/core/levels/LevelTable.h"
#include "game/core/manager/Manager.h"
#include "tools/bot/BotPlayer.h"
#include "tools/bot/ScreenReader.h"
#include "tools/headless/ScreenPrinter.h"

namespace bot {

namespace {

// Back to the player's own save file, the run's removed.
void ForgetSave(const std::filesystem::path& dir) {
    // Empty when the run made no folder of its own, as when the caller named one; that folder then
    // stays in use and on disk.
    if (dir.empty()) return;
    engine::SaveFile::SetDirectoryForTests({});
    std::error_code ec;
    // The error code overload reports a failed removal without throwing, so a leftover folder does
    // not cost the run its result.
    std::filesystem::remove_all(dir, ec);
}

} // namespace

void BotRun::Steer(BotPlayer& player, const ScreenState& seen, int& pointingFrames) {
    // Stepped first, so that IsPointing below answers for the state this frame's step has left.
    player.Step(seen);
    const bool isPointing =
        seen.isHelpShown || seen.isResultShown || seen.isGameOverShown || player.IsPointing();
    // A countdown, refilled while pointing lasts. The last such frame sets 30, runs with the phase
    // on and leaves 29; 29 more frames run with it on, and the one after finds 0 and turns it off.
    if (isPointing) pointingFrames = 30;
    engine::World::SetPhaseEnabled(engine::World::Phase::UiEvents, pointingFrames > 0);
    if (pointingFrames > 0) --pointingFrames;
}

BotRun::Outcome BotRun::Play(const Options& options) {
    Outcome out;
    out.level = options.level;
    engine::Clock::UseFixedDelta(1.0 / 60.0);
    engine::Random::Seed(options.seed);
    engine::InputScript::SetScreenSize(1280, 720);
    const std::string scene = options.level == 0 ? std::string(game::LevelTable::kEndlessScene)
                                                 : game::LevelTable::LevelSceneName(options.level);
    const auto start = std::chrono::steady_clock::now();
    std::filesystem::path saveDir;
    // A folder named by the caller wins over isolation, and the local saveDir stays empty, which
    // is what makes ForgetSave leave that folder alone.
    if (!options.saveDir.empty()) {
        engine::SaveFile::SetDirectoryForTests(options.saveDir);
    } else if (options.isSaveIsolated) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ironhull-bot-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer; it returns null when no folder could be made.
        if (const char* made = mkdtemp(pattern.data())) saveDir = made;
        engine::SaveFile::SetScratchDirectory(saveDir);
    }
    engine::Resources::InstallSceneBuilder();
    // Nobody watches: the frames are not drawn. Everything the game computes still runs, save what
    // only shows and nothing reads (the flying chunks of the dead, the radar's blips and arrows, where
    // the markers stand and which way the warning arrows point, the poses of limbs that carry only
    // meshes).
    const bool wasDrawing = engine::World::IsPhaseEnabled(engine::World::Phase::Render);
    engine::World::SetPhaseEnabled(engine::World::Phase::Render, false);
    if (!engine::World::BuildScene(scene)) {
        engine::World::SetPhaseEnabled(engine::World::Phase::Render, wasDrawing);
        out.outcome = "unbuilt";
        ForgetSave(saveDir);
        return out;
    }
    // Times in the loop are measured from here, so the clock need not read zero once the scene is
    // built.
    const double begin = engine::Clock::Time();
    const auto stepping = std::chrono::steady_clock::now();
    const std::clock_t steppingCpu = std::clock();
    BotPlayer player;
    RunTally tally;
    // IRONHULL_BOT_TRACE=1 prints what the bot sees every ten seconds of game time.
    const bool isTracing = std::getenv("IRONHULL_BOT_TRACE") != nullptr;
    double nextTrace = begin;
    int pointingFrames = 0;
    // Kept across frames: Read empties its lists but their storage stays, so a frame does not pay
    // for them again.
    ScreenState seen;
    // The frames past the first seconds are counted: by then the pools and buffers have grown to what
    // the level asks of them.
    long countedFrames = 0;
    long countedAllocations = 0;
    while (engine::Clock::Time() - begin < options.timeLimit) {
        // Settled before the step, so the frame that crosses the ten second mark is still left
        // out.
        const bool isCounted = engine::Clock::Time() - begin >= kAllocationsWarmUp;
        // Taken ahead of the read, so the count covers reading, steering, stepping and the tally's
        // look.
        long frameStart = allocations::Count();
        // The threats are listed for the trace alone: the bot follows the one picked as they are read.
        ScreenReader::Read(seen, isTracing);
        if (isTracing && engine::Clock::Time() >= nextTrace) {
            const long traceStart = allocations::Count();
            // Advanced by a fixed ten seconds rather than from the current time, so late frames do
            // not make the traces drift.
            nextTrace += 10.0;
            const game::Manager* m = game::Manager::m.Get();
            std::fprintf(
                stderr,
                "bot: t=%.0f help=%d control=%d threats=%zu hull=%.1f enemies=%d burrowers=%zu kills=%d\n",
                engine::Clock::Time() - begin, seen.isHelpShown, seen.canControl, seen.threats.size(),
                seen.hull, m ? m->aliveEnemyCount : -1, m ? m->burrowerActive.size() : 0, tally.Kills());
            if (m)
                for (const engine::Ref<game::Entity>& slot : m->entity)
                    if (const game::Entity* e = slot.Get(); e && e->isAlive && e->faction != game::Faction::Military) {
                        const glm::vec3 p = e->CenterPosition();
                        std::fprintf(stderr, "bot:   enemy %s at (%.0f, %.0f, %.0f), %.0f hp\n",
                                     std::string(game::EntityClassName(e->entityClass)).c_str(), p.x, p.y, p.z,
                                     e->curHp);
                    }
            for (const ScreenState::Button& b : seen.buttons)
                std::fprintf(stderr, "bot:   button \"%s\" at (%.0f, %.0f)\n", b.label.c_str(), b.rect.x, b.rect.y);
            for (ScreenState::Threat& t : seen.threats) {
                // Read fills in only position, distance and rise; the place in the view is worked
                // out here, on the listed threat itself.
                ScreenReader::Sight(t);
                std::fprintf(stderr, "bot:   threat at %.0f units, %.0f degrees, %s (%.2f, %.2f)\n",
                             t.distance, t.bearing, t.isOnScreen ? "in view" : "out of view", t.viewport.x,
                             t.viewport.y);
            }
            // Moves the start past the trace's own allocations: with a start of 1000 and 40 made
            // by the trace, the frame counts from 1040.
            frameStart += allocations::Count() - traceStart;
        }
        // The order matters: the input is given before the step that uses it, and the tally looks
        // after the step, so a death in the final frame is counted before the loop breaks.
        Steer(player, seen, pointingFrames);
        engine::World::Step();
        tally.Look();
        if (isCounted) {
            const long made = allocations::Count() - frameStart;
            ++countedFrames;
            countedAllocations += made;
            if (made > out.allocationsMax) out.allocationsMax = made;
        }
        const game::Manager* m = game::Manager::m.Get();
        // Without a manager neither ending can be told, so the run goes on until one is there or
        // the time limit passes.
        if (!m) continue;
        // Tested before hasEnded, so a frame in which both hold is reported as destroyed.
        if (!game::Manager::IsUserAlive() && game::Manager::IsUserPresent()) {
            out.outcome = "destroyed";
            break;
        }
        if (m->hasEnded) {
            out.outcome = "complete";
            break;
        }
    }
    // Still empty only if the loop ran out without a break.
    if (out.outcome.empty()) out.outcome = "timeout";
    out.gameTime = engine::Clock::Time() - begin;
    out.countedFrames = countedFrames;
    if (countedFrames > 0)
        out.allocationsMean = static_cast<double>(countedAllocations) / static_cast<double>(countedFrames);
    // The hooks go back to the units here; the counts by kind and by cause outlive this, so they
    // can be read below.
    tally.Unhook();
    out.kills = 0;
    for (const RunTally::Kind& k : tally.Kinds()) out.kills += k.killed;
    out.seen = tally.Kinds();
    out.killsBy = tally.KillsBy();
    out.seenLine = tally.SeenLine();
    out.killsByLine = tally.KillsByLine();
    if (options.level > 0) {
        // Levels are numbered from 1 but their saved scores from 0, so level 1 reads index 0. This
        // must come before ForgetSave removes the run's save.
        out.levelScore = game::Manager::LoadLevelScore(options.level - 1);
        out.highScore = game::Manager::LoadHighScore(options.level - 1);
    }
    const auto end = std::chrono::steady_clock::now();
    out.wallSeconds = std::chrono::duration<double>(end - start).count();
    out.steppingSeconds = std::chrono::duration<double>(end - stepping).count();
    out.steppingCpuSeconds = static_cast<double>(std::clock() - steppingCpu) / CLOCKS_PER_SEC;
    engine::World::SetPhaseEnabled(engine::World::Phase::Render, wasDrawing);
    // Steer may have left this phase off when the loop ended.
    engine::World::SetPhaseEnabled(engine::World::Phase::UiEvents, true);
    ForgetSave(saveDir);
    return out;
}

std::string BotRun::Line(const Outcome& o) {
    char text[256];
    const std::string level = o.level == 0 ? std::string("endless") : "level " + std::to_string(o.level);
    std::snprintf(text, sizeof text, "%s: %s, %.1f s, %d kills, level score %d, high score %d", level.c_str(),
                  o.outcome.c_str(), o.gameTime, o.kills, o.levelScore, o.highScore);
    return text;
}

std::string BotRun::AllocationsLine(const Outcome& o) {
    char text[160];
    std::snprintf(text, sizeof text, "allocations/frame: mean %.2f, max %ld (%ld frames after the first %.0f s)",
                  o.allocationsMean, o.allocationsMax, o.countedFrames, kAllocationsWarmUp);
    return text;
}

int BotRun::Main(const Options& options) {
    const Outcome o = Play(options);
    if (o.outcome == "unbuilt") {
        std::fprintf(stderr, "ironhull: the level scene could not be built\n");
        return 2;
    }
    if (options.isScreenPrinted) headless::ScreenPrinter::PrintShown();
    std::printf("%s\n%s\n%s\n%s\n", AllocationsLine(o).c_str(), o.seenLine.c_str(), o.killsByLine.c_str(),
                Line(o).c_str());
    // Game seconds per wall second: 120 s played in 2 s gives 60. A zero time gives 0 instead of a
    // division by zero.
    const double factor = o.wallSeconds > 0.0 ? o.gameTime / o.wallSeconds : 0.0;
    const double steppingFactor = o.steppingSeconds > 0.0 ? o.gameTime / o.steppingSeconds : 0.0;
    const double cpuFactor = o.steppingCpuSeconds > 0.0 ? o.gameTime / o.steppingCpuSeconds : 0.0;
    std::fprintf(
        stderr,
        "bot: %.1f s of game time in %.3f s of wall time, %.0fx real time (once the scene is built: %.0fx, "
        "%.0fx by processor time)\n",
        o.gameTime, o.wallSeconds, factor, steppingFactor, cpuFactor);
    // Only a timeout fails at this point; a destroyed tank ends the level as much as a completed
    // one does, and returns 0.
    if (o.outcome == "timeout") {
        std::fprintf(stderr, "ironhull: the level did not end within %.0f s of game time\n",
                     options.timeLimit);
        return 3;
    }
    return 0;
}

} // namespace bot
