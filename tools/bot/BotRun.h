#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bot/RunTally.h"

namespace bot {

class BotPlayer;
struct ScreenState;

// Plays one level headless with the bot at the controls and reports how it went.
class BotRun {
public:
    struct Options {
        // 1 to 100, or 0 for the endless scene.
        int level = 1;
        uint64_t seed = 1;
        // Seconds of game time after which a level that has not ended is given up.
        double timeLimit = 1800.0;
        // Play on a fresh save file of the run's own, so that the scores reported are this run's and
        // the player's own progress is left alone; off, the save file in use is played on.
        bool isSaveIsolated = true;
        // Play on the save file in this folder instead (made when missing), and leave it there, so
        // that a sequence of runs carries its progress.
        std::filesystem::path saveDir;
        // Before the report, print the texts of the screens shown at the end.
        bool isScreenPrinted = false;
    };
    struct Outcome {
        int level = 0;
        // "complete", "destroyed", or "timeout" when the limit passed first.
        std::string outcome;
        double gameTime = 0.0;
        int kills = 0;
        // Each enemy kind that appeared, and what the kills were owed to.
        std::vector<RunTally::Kind> seen;
        RunTally::Causes killsBy{};
        std::string seenLine;
        std::string killsByLine;
        // As saved for the level (0 unless it was completed; the first completion fixes them).
        int levelScore = 0;
        int highScore = 0;
        // Wall-clock seconds the run took, and those of it spent playing once the scene was built.
        double wallSeconds = 0.0;
        double steppingSeconds = 0.0;
        // Processor time of the playing, less swayed by a busy machine than the wall clock.
        double steppingCpuSeconds = 0.0;
        // Heap allocations per frame over the frames after the first kAllocationsWarmUp seconds of game
        // time (the bot's own reading and steering included): their mean and the most in one frame.
        double allocationsMean = 0.0;
        long allocationsMax = 0;
        long countedFrames = 0;
    };
    // Seconds of game time whose frames the allocation count leaves out, while the level fills its pools.
    static constexpr double kAllocationsWarmUp = 10.0;

    static Outcome Play(const Options& options);
    // The bot's hands for one frame, after it read the screen and before the frame is stepped: it plays
    // on what it saw, and the widgets are laid out and hear the pointer only while a screen with
    // buttons is up or a press is still to be let go (and `pointingFrames` frames after that: the rest
    // of the time the bot never touches them).
    static void Steer(BotPlayer& player, const ScreenState& seen, int& pointingFrames);
    // The report line: "level 1: complete, 131.6 s, 8 kills, level score 96, high score 46".
    static std::string Line(const Outcome& outcome);
    // "allocations/frame: mean 0.00, max 0 (7200 frames after the first 10 s)".
    static std::string AllocationsLine(const Outcome& outcome);
    // Plays, prints the allocations, seen and kills-by lines and then the report line, always the last
    // (the speed goes to stderr); the exit status: 0 when the level ended, 3 when the time limit
    // passed, 2 when the level could not be built.
    static int Main(const Options& options);
};

} // namespace bot
