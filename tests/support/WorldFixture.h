#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace test {

// A fresh process state per test: empty world, clock at 0 with a fixed 1/60 s step, seeded random,
// log captured, every static reset, and the save file in a temporary directory.
class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Game-side lines only (the engine's own "engine: " diagnostics left out).
    std::vector<std::string> GameLog() const { return engine::Log::Captured(false); }
    std::vector<std::string> FullLog() const { return engine::Log::Captured(true); }
    static void Frames(int n) { engine::World::RunFrames(n); }
    // Whether any captured line contains the text.
    static bool Logged(const std::string& part) {
        for (const std::string& line : engine::Log::Captured(true))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path tempDir;
};

} // namespace test
