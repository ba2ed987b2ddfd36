#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace game {

// The level table: every playing scene, "Level - 1" to "Level - 100" and "Endless", is built from the
// one file data/levels.json, not written by hand. A level lists its music, its help page (when it
// opens with one) and its waves; a wave lists its type, its music, its pause after it is cleared, its
// static flag and its groups, each a kind, a count, a spawn area and the pauses between creatures.
//
//   { "levels": [ { "level": 1, "music1": "Music/Battle 1", "helpIndex": 0,
//                   "waves": [ { "spawnType": "Bug", "isStatic": true, "delayWhenFinished": [3, 5],
//                                "musicClip": "Music/Battle 2",
//                                "groups": [ { "pool": "Pawn", "count": 3, "isGroup": true,
//                                              "groupNum": 1, "rangeFromUser": 60, "spacing": 10,
//                                              "interval": [0.8, 1.5] } ] } ] } ],
//     "endless": { "waves": [ ... ] } }
//
// The table is checked as a whole when it is first read; a fault is one log line naming the entry and
// the field, and a table with a fault builds no scene at all. Only kinds whose pooled template
// ("Pool/<kind>") exists may be used.
class LevelTable {
public:
    static constexpr int kLevelCount = 100;
    static constexpr const char* kEndlessScene = "Endless";
    static constexpr const char* kFile = "levels.json";

    // "Level - 7".
    static std::string LevelSceneName(int level);
    // Every scene the table makes, in level order, the endless scene last.
    static std::vector<std::string> SceneNames();
    // The scene in the data file form; false when `name` is not one of the table's scenes or the table
    // is bad.
    static bool MakeScene(const std::string& name, nlohmann::json& out);
    // One line per fault; empty for a good table.
    static std::vector<std::string> Check(const nlohmann::json& table);
    // The faults of the table file in the data folder ("data/levels.json: ..."); empty when it is good.
    static std::vector<std::string> Faults();
    // The scene form of one level entry (or of the endless entry, with `isEndless`), from a checked table.
    static nlohmann::json SceneOf(const nlohmann::json& entry, bool isEndless);
};

} // namespace game
