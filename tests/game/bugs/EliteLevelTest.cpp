// End to end: the bot plays a level that brings up one elite, fights it down through its weak spots
// and, for the five that are stunned, presses the strike's button when it comes up.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/core/levels/LevelTable.h"
#include "game/core/units/Entity.h"
#include "game/player/Satelite.h"
#include "tests/game/player/TankFixture.h"
#include "tools/bot/BotRun.h"

using nlohmann::json;

namespace {

struct EliteLevel {
    const char* pool;
    int level;
    int entityClass;
};

class EliteLevelTest : public test::TankFixture, public testing::WithParamInterface<EliteLevel> {
protected:
    // The game's data with a level table of its own: level n brings up the n-th elite alone, after a
    // few pawns; every other level is a handful of pawns.
    void WriteTable() {
        const char* elites[] = {"Karkinus", "Kraken", "Tyranopode", "Tuauk", "Deinolithe", "Scorpid"};
        auto group = [](const char* pool, int count, int range) {
            return json{{"pool", pool},           {"count", count},         {"groupNum", 1},
                        {"rangeFromUser", range}, {"spacing", 10},          {"interval", {1.0, 2.0}}};
        };
        auto wave = [](json g) {
            return json{{"spawnType", "Bug"}, {"delayWhenFinished", {2.0, 3.0}}, {"groups", json::array({g})}};
        };
        json levels = json::array();
        for (int n = 1; n <= game::LevelTable::kLevelCount; ++n) {
            json waves = json::array({wave(group("Pawn", 2, 60))});
            if (n <= 6) waves.push_back(wave(group(elites[n - 1], 1, 140)));
            levels.push_back({{"level", n}, {"waves", waves}});
        }
        const json table = {{"levels", levels}, {"endless", {{"waves", json::array({wave(group("Pawn", 3, 60))})}}}};
        std::ofstream(tempDir / "data" / game::LevelTable::kFile) << table.dump(1);
    }
};

// Waits for the side notice, whose follow-ups carry the strike: enabled once it runs them.
TEST_P(EliteLevelTest, DISABLED_TheBotBringsTheEliteDownAndTheLevelEnds) {
    WriteTable();
    bot::BotRun::Options options;
    options.level = GetParam().level;
    options.seed = 7;
    options.timeLimit = 900.0;
    const bot::BotRun::Outcome outcome = bot::BotRun::Play(options);
    EXPECT_EQ(outcome.outcome, "complete") << GetParam().pool << ": " << bot::BotRun::Line(outcome);
    EXPECT_GE(outcome.kills, 3) << "the pawns and the elite";
    // A stunned elite can die only by the strike: handed over and dead, it was struck.
    const game::Entity* struck = game::Satelite::target.Get();
    if (std::string(GetParam().pool) == "Tuauk") {
        EXPECT_EQ(struck, nullptr) << "the Tuauk dies by itself";
    } else {
        ASSERT_NE(struck, nullptr) << GetParam().pool << " was never handed to the strike";
        EXPECT_EQ(struck->entityClass, game::EntityClass(GetParam().entityClass));
        EXPECT_FALSE(struck->isAlive);
    }
}

INSTANTIATE_TEST_SUITE_P(Elites, EliteLevelTest,
                         testing::Values(EliteLevel{"Karkinus", 1, 31}, EliteLevel{"Kraken", 2, 38},
                                         EliteLevel{"Tyranopode", 3, 32}, EliteLevel{"Tuauk", 4, 35},
                                         EliteLevel{"Deinolithe", 5, 36}, EliteLevel{"Scorpid", 6, 37}),
                         [](const testing::TestParamInfo<EliteLevel>& info) { return std::string(info.param.pool); });

} // namespace
