#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"
#include "game/core/levels/LevelTable.h"
#include "game/core/manager/Manager.h"
#include "tests/game/core/GameCoreFixture.h"
#include "tools/bot/BotRun.h"

using game::LevelTable;
using nlohmann::json;

namespace {

json GameTable() {
    std::ifstream in(std::filesystem::path(IRONHULL_DATA_DIR) / LevelTable::kFile, std::ios::binary);
    return json::parse(in, nullptr, false, true);
}

class LevelTableTest : public test::GameCoreFixture {};

TEST_F(LevelTableTest, EveryPlayingSceneOfTheGameIsBuiltFromTheTable) {
    const std::vector<std::string> names = LevelTable::SceneNames();
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names.front(), "Level - 1");
    EXPECT_EQ(names[99], "Level - 100");
    EXPECT_EQ(names.back(), "Endless");
    for (const std::string& name : names)
        EXPECT_TRUE(engine::Resources::PreloadScene(name)) << name;
    EXPECT_FALSE(Logged("data error"));
    // Names outside the table are not level scenes.
    json out;
    for (const char* other : {"Level - 0", "Level - 101", "Level - 01", "Level - ", "Menu"})
        EXPECT_FALSE(LevelTable::MakeScene(other, out)) << other;
}

TEST_F(LevelTableTest, ALevelSceneHasItsManagerFirstAndEverySpawnerOnAChildOfItsWaveAtTheOrigin) {
    json scene;
    ASSERT_TRUE(LevelTable::MakeScene("Level - 1", scene));
    const json& objects = scene["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["components"][0]["type"], "Manager");
    EXPECT_EQ(objects[0]["components"][0]["sceneType"], "Game");
    EXPECT_EQ(objects[1]["template"], "Terrain");
    const json& script = objects[2]["components"][0];
    EXPECT_EQ(script["type"], "LevelHelp");
    EXPECT_EQ(script["helpIndex"], 0);
    for (const char* name : {"Level - 37", "Endless"}) {
        ASSERT_TRUE(LevelTable::MakeScene(name, scene));
        for (const json& wave : scene["objects"][2]["children"]) {
            EXPECT_EQ(wave["components"][0]["type"], "Spawner");
            ASSERT_EQ(wave["children"].size(), 1u);
            EXPECT_FALSE(wave.contains("position"));
            EXPECT_FALSE(wave["children"][0].contains("position"));
        }
    }
}

TEST_F(LevelTableTest, TheLevelsGrowHarderDecadeByDecadeWithOnlyTheKindsThatExist) {
    const json table = GameTable();
    ASSERT_FALSE(table.is_discarded());
    // Hit points to shoot through, from each kind's template.
    std::map<std::string, double> hp;
    for (const char* kind : {"Pawn", "Slug", "Scout", "Hauler", "Soldier"}) {
        std::ifstream in(std::filesystem::path(IRONHULL_DATA_DIR) / "templates" / "Pool" /
                         (std::string(kind) + ".json"));
        const json t = json::parse(in, nullptr, false, true);
        hp[kind] = t["components"][0]["maxHp"].get<double>();
    }
    std::vector<double> decade(10, 0.0);
    for (const json& level : table["levels"])
        for (const json& wave : level["waves"])
            for (const json& group : wave["groups"]) {
                ASSERT_TRUE(hp.count(group["pool"].get<std::string>())) << group["pool"];
                decade[(level["level"].get<int>() - 1) / 10] +=
                    hp[group["pool"]] * group["count"].get<double>();
            }
    for (size_t i = 1; i < decade.size(); ++i)
        EXPECT_GT(decade[i], decade[i - 1]) << "decade " << i;
    // The first level is the gentlest: Pawns only, a warm-up wave first.
    const json& first = table["levels"][0];
    EXPECT_TRUE(first["waves"][0].value("isStatic", false));
    for (const json& wave : first["waves"])
        for (const json& group : wave["groups"])
            EXPECT_EQ(group["pool"], "Pawn");
}

// A bad table is refused as a whole, each fault named.
struct TableFault {
    const char* name;
    std::function<void(json&)> spoil;
    const char* message;
};

json SmallTable() {
    json group = {{"pool", "Pawn"}, {"count", 2}, {"rangeFromUser", 60}, {"interval", {0.5, 1.0}}};
    json wave = {{"spawnType", "Bug"}, {"delayWhenFinished", {2, 4}}, {"groups", {group}}};
    json levels = json::array();
    for (int i = 1; i <= LevelTable::kLevelCount; ++i)
        levels.push_back({{"level", i}, {"waves", {wave}}});
    return {{"levels", levels}, {"endless", {{"waves", {wave}}}}};
}

class LevelTableFaultTest : public LevelTableTest, public ::testing::WithParamInterface<TableFault> {};

TEST_P(LevelTableFaultTest, IsNamedAndRefused) {
    const TableFault& c = GetParam();
    json table = SmallTable();
    EXPECT_TRUE(LevelTable::Check(table).empty());
    c.spoil(table);
    const std::vector<std::string> faults = LevelTable::Check(table);
    ASSERT_FALSE(faults.empty());
    bool found = false;
    for (const std::string& f : faults)
        found = found || f.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << faults.front();
}

json& FirstGroup(json& t) {
    return t["levels"][4]["waves"][0]["groups"][0];
}

INSTANTIATE_TEST_SUITE_P(
    Level, LevelTableFaultTest,
    ::testing::Values(
        TableFault{"ReversedInterval",
                   [](json& t) {
                       FirstGroup(t)["interval"] = {2.0, 1.0};
                   },
                   "levels[4].waves[0].groups[0].interval: the lower bound is above the upper one"},
        TableFault{"ReversedPause",
                   [](json& t) {
                       t["endless"]["waves"][0]["delayWhenFinished"] = {5, 1};
                   },
                   "endless.waves[0].delayWhenFinished: the lower bound is above the upper one"},
        TableFault{"UnknownKind", [](json& t) { FirstGroup(t)["pool"] = "Dragon"; },
                   "\"Dragon\" is not a kind of unit"},
        TableFault{"KindNotMadeYet", [](json& t) { FirstGroup(t)["pool"] = "Queen"; },
                   "no template \"Pool/Queen\" yet"},
        TableFault{"MachineOutOfABurrow", [](json& t) { FirstGroup(t)["pool"] = "UF_Walker21"; },
                   "cannot come out of a burrow"},
        TableFault{"CreatureInAnInstantWave",
                   [](json& t) { t["levels"][4]["waves"][0]["spawnType"] = "Instant"; },
                   "cannot come in an instant wave"},
        TableFault{"MissingLevel", [](json& t) { t["levels"].erase(41); }, "level 42 is missing"},
        TableFault{"LevelTwice", [](json& t) { t["levels"][3]["level"] = 3; }, "level 3 is listed twice"},
        TableFault{"MisspeltField", [](json& t) { FirstGroup(t)["spaceing"] = 4; },
                   "groups[0].spaceing: unknown field"},
        TableFault{"NoWaves", [](json& t) { t["levels"][9]["waves"] = json::array(); },
                   "levels[9].waves: expected at least one wave"},
        TableFault{"NegativeCount", [](json& t) { FirstGroup(t)["count"] = -1; },
                   "count: must be at least 0"}),
    [](const ::testing::TestParamInfo<TableFault>& info) { return std::string(info.param.name); });

TEST_F(LevelTableTest, ABadTableFileBuildsNoSceneAndSaysWhy) {
    const std::filesystem::path root = tempDir / "data";
    std::filesystem::create_directories(root);
    json table = SmallTable();
    FirstGroup(table)["interval"] = {3, 1};
    std::ofstream(root / LevelTable::kFile) << table.dump();
    engine::Resources::SetDataRoot(root);
    EXPECT_FALSE(engine::Resources::SceneExists("Level - 5"));
    EXPECT_TRUE(Logged("data/levels.json: levels[4].waves[0].groups[0].interval"));
}

// ---- End to end ----

class LevelBotTest : public test::GameCoreFixture {};

TEST_F(LevelBotTest, TheBotCompletesLevelOneAndTheSaveFileHoldsTheLevelAndItsScores) {
    bot::BotRun::Options options;
    options.level = 1;
    options.seed = 1;
    options.timeLimit = 600.0;
    // On the test's own save file, to read it back afterwards.
    options.isSaveIsolated = false;
    const bot::BotRun::Outcome outcome = bot::BotRun::Play(options);
    ASSERT_EQ(outcome.outcome, "complete") << bot::BotRun::Line(outcome);
    EXPECT_GT(outcome.kills, 0);
    // Only the gun is fired on level 1, and only Pawns come.
    EXPECT_EQ(outcome.killsBy[static_cast<size_t>(game::DamageSource::Gun)], outcome.kills);
    EXPECT_EQ(outcome.seenLine, "seen: Pawn " + std::to_string(outcome.kills) + "/" + std::to_string(outcome.kills));
    EXPECT_EQ(game::Manager::LoadReachedLevel(), 1);
    EXPECT_GT(game::Manager::LoadLevelScore(0), 0);
    EXPECT_EQ(game::Manager::LoadLevelScore(0), outcome.levelScore);
    EXPECT_GT(game::Manager::LoadHighScore(0), 0);
    EXPECT_EQ(game::Manager::LoadHighScore(0), outcome.highScore);
}

} // namespace
