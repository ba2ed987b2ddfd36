#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace game {

// The level table: every playing scene, "Level - 1" to "Level - 100" and "Endless", is built from the
// one file data/levels.json when the data loads. The file holds rules, not their expansion: how the
// pauses slide from the first level to the last, which music plays when, which levels open with a help
// page, what the first wave and the big wave of every tenth level are, which kind joins at which level
// (and what a kind that joins adds to every level from then on), and each level's waves of groups as
// the designer drew them, with overrides where one is wanted. data/README.md describes the form.
//
// The rules are read by the engine's field reader; a fault is one log line naming the entry and the
// field, and a table with a fault builds no scene at all. Only kinds whose pooled template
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
    // The faults of the table file in the data folder ("data/levels.json: ..."); empty when it is good.
    static std::vector<std::string> Faults();
    // The expanded table from the rules: { "levels": [ one entry per level, in order ], "endless": {...} },
    // each entry with its music, help page and waves, every wave and group with all its fields. Returns
    // the fault ("levels[4].waves[0].groups[0].interval: ...") and leaves `table` alone on one, else "".
    static std::string Build(const nlohmann::json& rules, nlohmann::json& table);
    // The expanded table of the current data root; null when the file is missing or bad.
    static const nlohmann::json* Built();
    // The scene form of one level entry (or of the endless entry, with `isEndless`), from a built table.
    static nlohmann::json SceneOf(const nlohmann::json& entry, bool isEndless);
};

} // namespace game
