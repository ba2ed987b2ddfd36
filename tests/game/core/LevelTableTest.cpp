/*
 * Tests the level table in three ways: the game's own built table, small rules made in code, and a
 * bot's run through level 1. The game's table is walked as JSON, from levels to waves to groups,
 * to check its scenes, kinds and growth, and a few entries are compared whole. For the small
 * rules, SmallTable gives a version that Build accepts; a test changes it and reads the string
 * that Build returns, where an empty string means success and other text names the fault. Level
 * numbers start at 1 but JSON indices at 0, so levels[4] is level 5 throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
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

// The game's table as built from its rules.
json GameTable() {
    // A null pointer becomes a discarded value, which the tests check with is_discarded before
    // they index into it. Otherwise the caller gets its own copy of the table.
    const json* table = LevelTable::Built();
    return table ? *table : json(json::value_t::discarded);
}

class LevelTableTest : public test::GameCoreFixture {};

TEST_F(LevelTableTest, EveryPlayingSceneOfTheGameIsBuiltFromTheTable) {
    const std::vector<std::string> names = LevelTable::SceneNames();
    // One hundred levels and the endless scene make 101 names. Index 99 is therefore the last
    // level, and back() is the one name after it. The size is asserted first because the lines
    // below index into the list.
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names.front(), "Level - 1");
    EXPECT_EQ(names[99], "Level - 100");
    EXPECT_EQ(names.back(), "Endless");
    for (const std::string& name : names)
        EXPECT_TRUE(engine::Resources::PreloadScene(name)) << name;
    // Looked at after the loop, so that it covers what the preloads of all the names have logged.
    EXPECT_FALSE(Logged("data error"));
    // Names outside the table are not level scenes.
    json out;
    // Each name misses in its own way: a number just below the range, one just above it, a leading
    // zero, no number, and no level prefix. The leading zero matters because a plain number parser
    // would read 01 as 1 and give level 1 a second name.
    for (const char* other : {"Level - 0", "Level - 101", "Level - 01", "Level - ", "Menu"})
        EXPECT_FALSE(LevelTable::MakeScene(other, out)) << other;
}

TEST_F(LevelTableTest, ALevelSceneHasItsManagerFirstAndEverySpawnerOnAChildOfItsWaveAtTheOrigin) {
    json scene;
    ASSERT_TRUE(LevelTable::MakeScene("Level - 1", scene));
    // The order of the objects is part of the contract: the manager at 0, the terrain at 1, and at
    // 2 the object that carries the help script and has the waves as its children. This reference
    // and script below point into scene, so neither may be used once the loop has filled scene
    // again.
    const json& objects = scene["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["components"][0]["type"], "Manager");
    EXPECT_EQ(objects[0]["components"][0]["sceneType"], "Game");
    EXPECT_EQ(objects[1]["template"], "Terrain");
    const json& script = objects[2]["components"][0];
    EXPECT_EQ(script["type"], "LevelHelp");
    EXPECT_EQ(script["helpIndex"], 0);
    // One ordinary level and the endless scene stand for the rest. A wave and its single child
    // have no position key at all, which is how the scene data leaves them at the origin; a key
    // written with zeros would fail here too.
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
    // The test makes two passes over the table: the first finds the hit points of each kind that
    // occurs, the second multiplies them by the group counts and adds them up by tens of levels.
    const json table = GameTable();
    ASSERT_FALSE(table.is_discarded());
    // Hit points to shoot through, from each kind's template: its weak spots' where it has them (its
    // body can not be hurt then), else its own.
    std::map<std::string, double> hp;
    // The elites fall through their weak spots, not through their bodies' hit points: no swarm.
    for (const char* kind : {"Karkinus", "Kraken", "Tyranopode", "Tuauk", "Deinolithe", "Scorpid"})
        hp[kind] = 0.0;
    for (const json& level : table["levels"])
        for (const json& wave : level["waves"])
            for (const json& group : wave["groups"]) {
                const std::string kind = group["pool"].get<std::string>();
                // Skips a kind already read, so a template file is parsed once however many groups
                // use it. The elites were entered with 0 above, so they are skipped too and add
                // nothing to the sums.
                if (hp.count(kind)) continue;
                std::ifstream in(std::filesystem::path(IRONHULL_DATA_DIR) / "templates" / "Pool" / (kind + ".json"));
                // With exceptions turned off, a missing or malformed file gives a discarded value,
                // and the next line then reports the kind by name. The last argument lets the
                // templates contain comments.
                const json t = json::parse(in, nullptr, false, true);
                ASSERT_FALSE(t.is_discarded()) << kind;
                double spots = 0.0;
                // Weak spots are looked for on the direct children. Both lookups fall back to an
                // empty array, since a template may have no children and a child no components.
                for (const json& child : t.value("children", json::array()))
                    for (const json& c : child.value("components", json::array()))
                        if (c.value("type", "") == "Weakspot") spots += c["hp"].get<double>();
                // The sum of the weak spots replaces the body's points and is not added to them:
                // two spots of 30 on a body of 500 count as 60. Without weak spots, maxHp is read
                // from the first component, so the template must have it there.
                hp[kind] = spots > 0.0 ? spots : t["components"][0]["maxHp"].get<double>();
            }
    // One sum for each ten levels. The index is (level - 1) / 10 in whole numbers, so level 10
    // gives 9 / 10 = 0 and level 11 gives 10 / 10 = 1; without the - 1, level 100 would land at
    // index 10, past the end.
    std::vector<double> decade(10, 0.0);
    for (const json& level : table["levels"])
        for (const json& wave : level["waves"])
            for (const json& group : wave["groups"]) {
                // Must come before the lookup below, because operator[] on a map would insert an
                // unknown kind with 0 and hide the gap.
                ASSERT_TRUE(hp.count(group["pool"].get<std::string>())) << group["pool"];
                decade[(level["level"].get<int>() - 1) / 10] += hp[group["pool"]] * group["count"].get<double>();
            }
    // Compares neighbouring sums and wants a strict rise. Single levels inside a decade may still
    // go up and down.
    for (size_t i = 1; i < decade.size(); ++i)
        EXPECT_GT(decade[i], decade[i - 1]) << "decade " << i;
    // The first level is the gentlest: Pawns only, a warm-up wave first.
    const json& first = table["levels"][0];
    // A wave without the isStatic field counts as not static, so the warm-up must be marked as
    // such in the table.
    EXPECT_TRUE(first["waves"][0].value("isStatic", false));
    for (const json& wave : first["waves"])
        for (const json& group : wave["groups"])
            EXPECT_EQ(group["pool"], "Pawn");
}

TEST_F(LevelTableTest, EveryKindPlaysByLevelSixtyAndTheHostsBreedInSeveralLateLevels) {
    const json table = GameTable();
    ASSERT_FALSE(table.is_discarded());
    std::map<std::string, int> firstLevel;
    std::map<std::string, int> levelsWith;
    for (const json& level : table["levels"]) {
        // Collects the kinds of one level in a set first, so that a kind with three groups in the
        // same level still adds 1 to levelsWith and not 3.
        std::set<std::string> here;
        for (const json& wave : level["waves"])
            for (const json& group : wave["groups"])
                here.insert(group["pool"].get<std::string>());
        for (const std::string& kind : here) {
            // The first level met is kept as the earliest one, which relies on the levels standing
            // in ascending order in the table.
            if (!firstLevel.count(kind)) firstLevel[kind] = level["level"].get<int>();
            ++levelsWith[kind];
        }
    }
    for (const char* kind : {"Bomber", "Fly", "Tanker", "Scarab", "Queen", "Titan", "Ungoliant"}) {
        // Asserted before the comparison, since operator[] would give 0 for a kind that does not
        // occur, and 0 would pass as "by level 60".
        ASSERT_TRUE(firstLevel.count(kind)) << kind;
        EXPECT_LE(firstLevel[kind], 60) << kind;
    }
    EXPECT_GE(levelsWith["Queen"], 5);
    EXPECT_GE(levelsWith["Ungoliant"], 4);
    // Endless breeds them too.
    std::set<std::string> endless;
    for (const json& wave : table["endless"]["waves"])
        for (const json& group : wave["groups"])
            endless.insert(group["pool"].get<std::string>());
    EXPECT_TRUE(endless.count("Queen"));
    EXPECT_TRUE(endless.count("Ungoliant"));
}

// Every machine the instant spawner knows comes in at least one level, in an instant wave; the
// motherships also in the endless scene.
TEST_F(LevelTableTest, EveryPirateKindAndTheAsteroidPlayInSomeLevelAndMothershipsInEndless) {
    const json table = GameTable();
    ASSERT_FALSE(table.is_discarded());
    std::set<std::string> used;
    // A kind is noted here when its wave has the spawnType Instant. A machine listed in another
    // sort of wave stays out of the set and is reported below.
    for (const json& level : table["levels"])
        for (const json& wave : level["waves"])
            for (const json& group : wave["groups"])
                if (wave["spawnType"] == "Instant") used.insert(group["pool"].get<std::string>());
    for (const char* kind :
         {"UF_Battleship16", "UF_Battleship4", "UF_Battleship8", "UF_Battleship11", "UF_Bomber21", "UF_Bomber8",
          "UF_Bomber17", "UF_HoverDrone13", "UF_Mothership7", "UF_Mothership21", "UF_Vehicle4", "UF_Vehicle12",
          "UF_Vehicle17", "UF_MonoWheel4", "UF_Walker21", "UF_Walker16", "UF_Walker28", "UF_BioMechanic5", "Asteroid"})
        EXPECT_TRUE(used.count(kind)) << kind;
    // For the endless scene the pool name alone decides; the spawnType of its wave is not looked
    // at.
    bool endlessMothership = false;
    for (const json& wave : table["endless"]["waves"])
        for (const json& group : wave["groups"])
            endlessMothership = endlessMothership || group["pool"] == "UF_Mothership7";
    EXPECT_TRUE(endlessMothership);
}

// A few levels as the rules build them, written out so that a change of rules shows here in review:
// a help level, a tenth level with its pirates' instant wave before its big wave, and an endless wave
// that sets its own music.
TEST_F(LevelTableTest, PinnedLevelsComeOutOfTheRulesAsWrittenHere) {
    const json table = GameTable();
    ASSERT_FALSE(table.is_discarded());
    ASSERT_EQ(table["levels"].size(), 100u);
    // The comparison covers the whole object, so a field that is added, dropped or renamed by the
    // rules fails as well as a changed number. The order of the keys does not matter. Fractions
    // are compared without a tolerance, so the rules must give exactly the two-decimal values
    // written here.
    const json level3 = json::parse(R"({"level": 3, "music1": "Music/Battle 1", "helpIndex": 2, "waves": [
        {"spawnType": "Bug", "isStatic": true, "delayWhenFinished": [2.97, 4.96], "groups": [
            {"pool": "Pawn", "count": 3, "isGroup": false, "groupNum": 1, "rangeFromUser": 80, "spacing": 10, "interval": [1.28, 1.88]}]},
        {"spawnType": "Bug", "isStatic": false, "delayWhenFinished": [2.97, 4.96], "groups": [
            {"pool": "Pawn", "count": 4, "isGroup": true, "groupNum": 1, "rangeFromUser": 70, "spacing": 8, "interval": [1.28, 1.88]},
            {"pool": "Pawn", "count": 5, "isGroup": false, "groupNum": 2, "rangeFromUser": 80, "spacing": 12, "interval": [1.28, 1.88]}]}]})");
    EXPECT_EQ(table["levels"][2], level3);
    // The pinned pauses fit a straight line over the levels, rounded to two decimals, from [3, 5]
    // at level 1 to the [1.5, 3.0] checked below for level 100. For level 10 the lower bound is 3
    // - 1.5 * 9 / 99 = 2.86 and the upper one 5 - 2 * 9 / 99 = 4.82.
    const json level10 = json::parse(R"({"level": 10, "music1": "Music/Battle 1", "waves": [
        {"spawnType": "Bug", "isStatic": true, "delayWhenFinished": [2.86, 4.82], "groups": [
            {"pool": "Pawn", "count": 3, "isGroup": false, "groupNum": 1, "rangeFromUser": 50, "spacing": 10, "interval": [1.22, 1.79]}]},
        {"spawnType": "Bug", "isStatic": false, "delayWhenFinished": [2.86, 4.82], "groups": [
            {"pool": "Scout", "count": 5, "isGroup": false, "groupNum": 1, "rangeFromUser": 80, "spacing": 8, "interval": [1.22, 1.79]},
            {"pool": "Pawn", "count": 5, "isGroup": false, "groupNum": 2, "rangeFromUser": 90, "spacing": 8, "interval": [1.22, 1.79]},
            {"pool": "Slug", "count": 3, "isGroup": true, "groupNum": 1, "rangeFromUser": 50, "spacing": 20, "interval": [1.22, 1.79]}]},
        {"spawnType": "Instant", "isStatic": false, "delayWhenFinished": [2.86, 4.82], "groups": [
            {"pool": "UF_Vehicle4", "count": 1, "isGroup": false, "groupNum": 1, "rangeFromUser": 140, "spacing": 20, "interval": [1.22, 1.79]}]},
        {"spawnType": "Bug", "isStatic": true, "delayWhenFinished": [2.86, 4.82], "musicClip": "Music/Big Battle", "groups": [
            {"pool": "Slug", "count": 4, "isGroup": false, "groupNum": 1, "rangeFromUser": 50, "spacing": 20, "interval": [1.22, 1.79]}]}]})");
    EXPECT_EQ(table["levels"][9], level10);
    // In the pinned waves groupNum is the group's place in its wave, counted from 1, where isGroup
    // is false, and it is 1 where isGroup is true. Here the Haulers in second place have 1, while
    // those in third place have 3.
    const json endless7 =
        json::parse(R"({"spawnType": "Bug", "isStatic": false, "delayWhenFinished": [2.14, 3.85],
        "musicClip": "Music/Big Battle", "groups": [
            {"pool": "Soldier", "count": 7, "isGroup": false, "groupNum": 1, "rangeFromUser": 80, "spacing": 10, "interval": [0.78, 1.21]},
            {"pool": "Hauler", "count": 5, "isGroup": true, "groupNum": 1, "rangeFromUser": 50, "spacing": 16, "interval": [0.78, 1.21]},
            {"pool": "Hauler", "count": 6, "isGroup": false, "groupNum": 3, "rangeFromUser": 80, "spacing": 16, "interval": [0.78, 1.21]},
            {"pool": "Soldier", "count": 7, "isGroup": false, "groupNum": 4, "rangeFromUser": 80, "spacing": 10, "interval": [0.78, 1.21]},
            {"pool": "Bomber", "count": 2, "isGroup": false, "groupNum": 5, "rangeFromUser": 70, "spacing": 12, "interval": [0.78, 1.21]},
            {"pool": "Fly", "count": 4, "isGroup": false, "groupNum": 6, "rangeFromUser": 80, "spacing": 14, "interval": [0.78, 1.21]},
            {"pool": "Tanker", "count": 2, "isGroup": false, "groupNum": 7, "rangeFromUser": 90, "spacing": 16, "interval": [0.78, 1.21]},
            {"pool": "Scarab", "count": 2, "isGroup": false, "groupNum": 8, "rangeFromUser": 110, "spacing": 20, "interval": [0.78, 1.21]},
            {"pool": "Queen", "count": 1, "isGroup": false, "groupNum": 9, "rangeFromUser": 90, "spacing": 20, "interval": [0.78, 1.21]},
            {"pool": "Ungoliant", "count": 1, "isGroup": false, "groupNum": 10, "rangeFromUser": 100, "spacing": 20, "interval": [0.78, 1.21]}]})");
    EXPECT_EQ(table["endless"]["waves"][6], endless7);
    // The rules that are not in the pinned levels: the track changes every ten levels, and the last
    // level has the last level's pace.
    EXPECT_EQ(table["levels"][10]["music1"], "Music/Battle 2");
    EXPECT_EQ(table["levels"][30]["music1"], "Music/Battle 1");
    EXPECT_EQ(table["levels"][99]["waves"][0]["delayWhenFinished"], json::parse("[1.5, 3.0]"));
    EXPECT_EQ(table["levels"][99]["waves"][0]["groups"][0]["interval"], json::parse("[0.4, 0.7]"));
}

// A bad table is refused as a whole, each fault named.
struct TableFault {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    // Changes valid rules in place, so that what Build then reports comes from this change.
    std::function<void(json&)> spoil;
    // A part of the expected text, not the whole: it is searched for inside the fault that Build
    // returns.
    const char* message;
};

// Makes rules that pass as they are. All the levels are present, since a missing one is itself a
// fault, and they share the same single wave of two Pawns. Slug is listed from level 3 but used in
// no group, which leaves it free for the tests on joining.
json SmallTable() {
    json group = {{"pool", "Pawn"}, {"count", 2}, {"rangeFromUser", 60}};
    // The inner braces around group make an array with one element, which is the shape that groups
    // needs; waves is written the same way below.
    json wave = {{"groups", {group}}};
    json levels = json::array();
    for (int i = 1; i <= LevelTable::kLevelCount; ++i)
        levels.push_back({{"level", i}, {"waves", {wave}}});
    return {{"pace",
             {{"delayWhenFinished", {{"first", {2, 4}}, {"last", {1, 2}}}},
              {"interval", {{"first", {0.5, 1.0}}, {"last", {0.5, 1.0}}}}}},
            {"kinds", {{{"pool", "Pawn"}, {"joins", 1}}, {{"pool", "Slug"}, {"joins", 3}}}},
            {"levels", levels},
            {"endless", {{"waves", {wave}}}}};
}

// Turns Build's single string into a list: empty when the rules are accepted, otherwise one entry
// with the full text.
std::vector<std::string> Faults(const json& rules) {
    json table;
    const std::string fault = LevelTable::Build(rules, table);
    if (fault.empty()) return {};
    return {fault};
}

// Joins the game fixture with a gtest parameter, so the body below runs once for each TableFault
// in the list, with a fresh setup.
class LevelTableFaultTest : public LevelTableTest, public ::testing::WithParamInterface<TableFault> {};

TEST_P(LevelTableFaultTest, IsNamedAndRefused) {
    const TableFault& c = GetParam();
    json table = SmallTable();
    // The untouched rules must pass first; otherwise a fault found after the change could have
    // been there before it.
    EXPECT_TRUE(Faults(table).empty());
    c.spoil(table);
    const std::vector<std::string> faults = Faults(table);
    // Stops the test here when nothing is reported, because front() below needs an entry.
    ASSERT_FALSE(faults.empty());
    bool found = false;
    for (const std::string& f : faults)
        found = found || f.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << faults.front();
}

// Gives a reference into the table, so assigning to the result changes the rules themselves. It
// picks level 5, which lies past the joining level of both listed kinds, so a Slug placed here is
// no fault.
json& FirstGroup(json& t) {
    return t["levels"][4]["waves"][0]["groups"][0];
}

// Paths in the messages use indices from 0, while the texts speak of level numbers from 1. Erasing
// index 41 therefore reports level 42 as missing, and writing 3 into index 3, which held level 4,
// makes level 3 appear twice.
INSTANTIATE_TEST_SUITE_P(
    Level, LevelTableFaultTest,
    ::testing::Values(
        TableFault{"ReversedInterval",
                   [](json& t) {
                       FirstGroup(t)["interval"] = {2.0, 1.0};
                   },
                   "levels[4].waves[0].groups[0]: interval: the lower bound is above the upper one"},
        TableFault{"ReversedPause",
                   [](json& t) {
                       t["endless"]["waves"][0]["delayWhenFinished"] = {5, 1};
                   },
                   "endless.waves[0]: delayWhenFinished: the lower bound is above the upper one"},
        TableFault{"UnknownKind", [](json& t) { FirstGroup(t)["pool"] = "Dragon"; },
                   "\"Dragon\" is not a kind of unit"},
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
                   "count: must be at least 0"},
        TableFault{"KindBeforeItJoins",
                   [](json& t) {
                       // This change alone is allowed, because level 5 comes after Slug joins at
                       // 3. The next one puts Slug into level 2, one level too early, and the
                       // message must point there.
                       FirstGroup(t)["pool"] = "Slug";
                       t["levels"][1]["waves"][0]["groups"][0]["pool"] = "Slug";
                   },
                   "levels[1].waves[0].groups[0].pool: \"Slug\" joins at level 3"},
        TableFault{"KindNotListed", [](json& t) { FirstGroup(t)["pool"] = "Scout"; },
                   "\"Scout\" is not in the kinds"},
        TableFault{"NegativePause",
                   [](json& t) {
                       // The bounds are in the right order, so what is wrong is the negative lower
                       // one. The same holds for the group's interval in the next case.
                       t["pace"]["interval"]["last"] = {-0.5, 1.0};
                   },
                   "pace.interval: last: the lower bound is below 0"},
        TableFault{"NegativeGroupInterval",
                   [](json& t) {
                       FirstGroup(t)["interval"] = {-1, 1};
                   },
                   "levels[4].waves[0].groups[0]: interval: the lower bound is below 0"},
        TableFault{"ReversedLevelPause",
                   [](json& t) {
                       // Set on the level itself and not on a wave, so the path in the message
                       // ends at levels[2].
                       t["levels"][2]["delayWhenFinished"] = {5, 1};
                   },
                   "levels[2]: delayWhenFinished: the lower bound is above the upper one"},
        TableFault{"InfinitePause",
                   [](json& t) {
                       // JSON text has no way to write infinity, so this value has to be put in
                       // from code. The path names the second element of the pair, since the first
                       // is a plain 0.5.
                       t["levels"][6]["interval"] = {0.5, std::numeric_limits<double>::infinity()};
                   },
                   "levels[6].interval[1]: expected a finite number"},
        TableFault{"MisspeltRule",
                   [](json& t) {
                       // Field names are case-sensitive: bigWave, used in a later test, is a known
                       // rule, and this spelling is not.
                       t["bigwave"] = {{"every", 10}};
                   },
                   "bigwave: unknown field"},
        TableFault{"JoinsAfterTheLastLevel", [](json& t) { t["kinds"][1]["joins"] = 101; },
                   "kinds[1].joins: expected a level number from 1 to 100"}),
    [](const ::testing::TestParamInfo<TableFault>& info) { return std::string(info.param.name); });

// Every kind the game ships has its template; a table naming one whose template is missing (a kind
// being added) is refused by name.
TEST_F(LevelTableTest, AKindWithoutItsTemplateIsRefused) {
    // Slug gets no template. No group of SmallTable uses it, so being listed in the kinds is
    // enough for its template to be asked for.
    WriteTemplate("Pool/Pawn", R"({ "components": [] })");
    json table;
    const std::string fault = LevelTable::Build(SmallTable(), table);
    EXPECT_NE(fault.find("no template \"Pool/Slug\" yet"), std::string::npos) << fault;
}

// A kind that joins adds its groups to the levels from its own on, leaving the written groups alone.
TEST_F(LevelTableTest, AKindThatJoinsAddsItsGroupsFromItsLevelOn) {
    for (const char* kind : {"Pawn", "Slug", "UF_Walker21"})
        WriteTemplate(std::string("Pool/") + kind, R"({ "components": [] })");
    json rules = SmallTable();
    rules["bigWave"] = {{"every", 10}, {"isStatic", true}};
    // Gives each level a second copy of its wave, so that the last wave, where the Slugs are to
    // go, differs from the first.
    for (json& level : rules["levels"])
        level["waves"].push_back(level["waves"][0]);
    // With joins at 3 and every at 2, Slug is added to levels 3, 5, 7 and so on up to 99. Its
    // count goes from 2 at level 3 to 6 at level 99.
    rules["kinds"][1]["adds"] = {{"wave", "last"},      {"every", 2},    {"count", {2, 6}},
                                 {"rangeFromUser", 70}, {"spacing", 12}, {"endless", true}};
    // Has no every, so it comes in level 50 and again in level 51, and its count goes from 1 at
    // level 50 to 3 at level 100.
    rules["kinds"].push_back({{"pool", "UF_Walker21"}, {"joins", 50}, {"adds", {{"count", {1, 3}}}}});
    json table;
    ASSERT_EQ(LevelTable::Build(rules, table), "");
    // Takes a level number from 1 but a wave index from 0, and lists the groups in order as pool
    // and count, such as "Slug 2". Order and number of groups are thus compared along with the
    // values.
    auto pools = [&](int level, size_t wave) {
        std::vector<std::string> out;
        for (const json& g : table["levels"][level - 1]["waves"][wave]["groups"])
            out.push_back(g["pool"].get<std::string>() + " " + std::to_string(g["count"].get<int>()));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(pools(2, 1), V({"Pawn 2"}));
    EXPECT_EQ(pools(3, 1), V({"Pawn 2", "Slug 2"}));
    EXPECT_EQ(pools(3, 0), V({"Pawn 2"})) << "the first wave keeps its groups";
    EXPECT_EQ(pools(4, 1), V({"Pawn 2"})) << "every second level";
    EXPECT_EQ(pools(99, 1), V({"Pawn 2", "Slug 6"}));
    // The added group is numbered by its place like a written one.
    EXPECT_EQ(table["levels"][2]["waves"][1]["groups"][1]["groupNum"], 2);
    EXPECT_EQ(table["levels"][2]["waves"][1]["groups"][1]["rangeFromUser"], 70);
    // Machines come in an instant wave of their own, before the big wave.
    ASSERT_EQ(table["levels"][49]["waves"].size(), 3u);
    // Level 50 is a multiple of 10 and so ends in a big wave; the instant wave goes in before it,
    // at index 1 of 3. Level 51 has no big wave, so there the instant wave comes last, at index 2.
    EXPECT_EQ(table["levels"][49]["waves"][1]["spawnType"], "Instant");
    EXPECT_EQ(pools(50, 1), V({"UF_Walker21 1"}));
    EXPECT_EQ(table["levels"][50]["waves"][2]["spawnType"], "Instant");
    EXPECT_EQ(pools(100, 1), V({"UF_Walker21 3"}));
    // Index 48 is level 49, the last one before the walker joins, and it keeps its two waves.
    EXPECT_EQ(table["levels"][48]["waves"].size(), 2u);
    // Endless waves take the kind at the count of their pace.
    EXPECT_EQ(table["endless"]["waves"][0]["groups"].size(), 2u);
}

TEST_F(LevelTableTest, ABadTableFileBuildsNoSceneAndSaysWhy) {
    const std::filesystem::path root = tempDir / "data";
    std::filesystem::create_directories(root);
    json table = SmallTable();
    FirstGroup(table)["interval"] = {3, 1};
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is therefore complete before the data root is pointed at it.
    std::ofstream(root / LevelTable::kFile) << table.dump();
    engine::Resources::SetDataRoot(root);
    // The one bad interval sits in level 5, and the lookup of that scene is what brings the fault
    // into the log, with the file's name in front of the path.
    EXPECT_FALSE(engine::Resources::SceneExists("Level - 5"));
    EXPECT_TRUE(Logged("data/levels.json: levels[4].waves[0].groups[0]: interval"));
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
    // An assertion, because the kills and scores below describe a completed level. On failure the
    // outcome is printed as a line.
    ASSERT_EQ(outcome.outcome, "complete") << bot::BotRun::Line(outcome);
    EXPECT_GT(outcome.kills, 0);
    // Only the gun is fired on level 1, and only Pawns come.
    EXPECT_EQ(outcome.killsBy[static_cast<size_t>(game::DamageSource::Gun)], outcome.kills);
    // The whole line is compared: after 12 kills it must read "seen: Pawn 12/12", so another kind
    // in the list would fail the test.
    EXPECT_EQ(outcome.seenLine, "seen: Pawn " + std::to_string(outcome.kills) + "/" + std::to_string(outcome.kills));
    EXPECT_EQ(game::Manager::LoadReachedLevel(), 1);
    // Scores are stored by index from 0, so level 1 is at 0. The checks against 0 are needed
    // beside the comparisons, since a score that was not saved and one that was not counted could
    // both be 0 and still match.
    EXPECT_GT(game::Manager::LoadLevelScore(0), 0);
    EXPECT_EQ(game::Manager::LoadLevelScore(0), outcome.levelScore);
    EXPECT_GT(game::Manager::LoadHighScore(0), 0);
    EXPECT_EQ(game::Manager::LoadHighScore(0), outcome.highScore);
}

} // namespace
