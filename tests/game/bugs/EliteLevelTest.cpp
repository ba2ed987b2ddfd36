// End to end: the bot plays a level that brings up one elite, fights it down through its weak spots
// and, for the five that are stunned, presses the strike's button when it comes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "game/core/levels/LevelTable.h"
#include "game/core/units/Entity.h"
#include "game/player/Satelite.h"
#include "game/screens/CanvasSideNotice.h"
#include "tests/game/bugs/EliteFixture.h"
#include "tools/bot/BotRun.h"

using nlohmann::json;

namespace {

// One case of the run below. The level number is what brings the elite up, since WriteTable gives
// level n the n-th name of its list, so pool and level have to agree with that order. The pool
// name itself decides which ending is expected and names the test.
struct EliteLevel {
    const char* pool;
    int level;
    int entityClass;
};

// Built on TankFixture and not on EliteFixture, which sets the gun's shot interval to 1e9: the bot
// has to shoot its way through the level.
class EliteLevelTest : public test::TankFixture, public testing::WithParamInterface<EliteLevel> {
protected:
    // The game's data with a level table of its own: level n brings up the n-th elite alone, after a
    // few pawns; every other level is a handful of pawns.
    void WriteTable() {
        // The order fixes the levels: elites[n - 1] goes to level n, so Karkinus plays in level 1
        // and Scorpid in level 6. Reordering this list means changing the cases at the bottom too.
        const char* elites[] = {"Karkinus", "Kraken", "Tyranopode", "Tuauk", "Deinolithe", "Scorpid"};
        // The extra braces make an array of one object. With one pair fewer, json::array would
        // take the three key and value pairs as its elements.
        auto wave = [](const char* pool, int count, int range) {
            return json{{"groups", json::array({{{"pool", pool}, {"count", count}, {"rangeFromUser", range}}})}};
        };
        json kinds = json::array({{{"pool", "Pawn"}, {"joins", 1}}});
        for (const char* e : elites)
            kinds.push_back({{"pool", e}, {"joins", 1}});
        json levels = json::array();
        // Each level up to kLevelCount gets an entry, though the elites fill just the first six.
        // Level 3, for example, has two pawns at 60 and then a Tyranopode at 140.
        for (int n = 1; n <= game::LevelTable::kLevelCount; ++n) {
            json waves = json::array({wave("Pawn", 2, 60)});
            if (n <= 6) waves.push_back(wave(elites[n - 1], 1, 140));
            levels.push_back({{"level", n}, {"waves", waves}});
        }
        const json table = {{"kinds", kinds},
                            {"levels", levels},
                            {"endless", {{"waves", json::array({wave("Pawn", 3, 60)})}}}};
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the table is complete on disk when the method returns.
        std::ofstream(tempDir / "data" / game::LevelTable::kFile) << table.dump(1);
    }
};

// Every Burrowee entry of a scene, wave by wave: the kinds each wave brings up.
void KindsByWave(const json& node, std::vector<std::vector<std::string>>& waves) {
    // A Spawner opens a new wave and each Burrowee goes into the wave opened last, so the result
    // depends on the walk meeting a Spawner before its Burrowees. One met before the first Spawner
    // is dropped. A Burrowee with pool "Pawn" and count 3 adds "Pawn" three times; without a count
    // it adds nothing.
    if (node.is_object()) {
        // Spawners get a pass of their own first, so a Burrowee on the same node lands in the new
        // wave whatever the order of the components.
        if (node.contains("components"))
            for (const json& c : node["components"])
                if (c.value("type", "") == "Spawner") waves.emplace_back();
        if (node.contains("components"))
            for (const json& c : node["components"])
                if (c.value("type", "") == "Burrowee" && !waves.empty())
                    for (int i = 0; i < c.value("count", 0); ++i)
                        waves.back().push_back(c.value("pool", ""));
        for (const auto& [key, value] : node.items())
            if (key != "components") KindsByWave(value, waves);
    } else if (node.is_array()) {
        for (const json& v : node)
            KindsByWave(v, waves);
    }
}

class EliteLevelTableTest : public test::GameCoreFixture {};

TEST_F(EliteLevelTableTest, TheShippedLevelsBringEveryEliteLateAndNeverTwoAtATime) {
    const std::set<std::string> elites = {"Karkinus", "Kraken", "Tyranopode", "Tuauk", "Deinolithe", "Scorpid"};
    std::map<std::string, int> firstLevel;
    int levelsWithElites = 0;
    for (int n = 1; n <= game::LevelTable::kLevelCount; ++n) {
        json scene;
        ASSERT_TRUE(game::LevelTable::MakeScene(game::LevelTable::LevelSceneName(n), scene)) << n;
        std::vector<std::vector<std::string>> waves;
        KindsByWave(scene, waves);
        int inLevel = 0;
        for (const std::vector<std::string>& wave : waves) {
            // Two of the same kind count as well: a Burrowee that brings up two Krakens gives 2
            // here and fails.
            const auto count = std::count_if(wave.begin(), wave.end(), [&](const std::string& k) { return elites.count(k); });
            EXPECT_LE(count, 1) << "level " << n << ": two elites in one wave would wait on one strike";
            inLevel += static_cast<int>(count);
            for (const std::string& k : wave)
                if (elites.count(k) && !firstLevel.count(k)) firstLevel[k] = n;
        }
        if (inLevel > 0) ++levelsWithElites;
    }
    // Comparing sizes is enough, because firstLevel takes in names from the elites set alone.
    // Levels are walked upwards and a known name is not overwritten, so each value is the earliest
    // level.
    EXPECT_EQ(firstLevel.size(), elites.size()) << "every elite plays somewhere";
    for (const auto& [kind, level] : firstLevel)
        EXPECT_GE(level, 20) << kind << " is a big moment of the later levels";
    EXPECT_GE(levelsWithElites, 10);
}

TEST_P(EliteLevelTest, TheBotBringsTheEliteDownAndTheLevelEnds) {
    // The table has to be in the data folder before Play starts, or the level would not hold the
    // elite that the case names.
    WriteTable();
    bot::BotRun::Options options;
    options.level = GetParam().level;
    options.seed = 7;
    options.timeLimit = 900.0;
    const bot::BotRun::Outcome outcome = bot::BotRun::Play(options);
    EXPECT_EQ(outcome.outcome, "complete") << GetParam().pool << ": " << bot::BotRun::Line(outcome);
    // Two pawns and one elite make the three.
    EXPECT_GE(outcome.kills, 3) << "the pawns and the elite";
    // A stunned elite can die only by the strike: handed over and dead, it was struck.
    const game::Entity* struck = game::Satelite::target.Get();
    if (std::string(GetParam().pool) == "Tuauk") {
        EXPECT_EQ(struck, nullptr) << "the Tuauk dies by itself";
    } else {
        // An assertion and not an expectation, since the next lines read through the pointer.
        ASSERT_NE(struck, nullptr) << GetParam().pool << " was never handed to the strike";
        EXPECT_EQ(struck->entityClass, game::EntityClass(GetParam().entityClass));
        EXPECT_FALSE(struck->isAlive);
    }
}

// The last argument names each case after its pool, so a failure shows the elite and not an index.
// These names have to be unique.
INSTANTIATE_TEST_SUITE_P(Elites, EliteLevelTest,
                         testing::Values(EliteLevel{"Karkinus", 1, 31}, EliteLevel{"Kraken", 2, 38},
                                         EliteLevel{"Tyranopode", 3, 32}, EliteLevel{"Tuauk", 4, 35},
                                         EliteLevel{"Deinolithe", 5, 36}, EliteLevel{"Scorpid", 6, 37}),
                         [](const testing::TestParamInfo<EliteLevel>& info) { return std::string(info.param.pool); });

} // namespace
