#include "game/core/levels/LevelTable.h"

#include <fstream>
#include <optional>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/core/pools/Pool.h"

namespace game {

using nlohmann::json;

namespace {

constexpr std::string_view kScenePrefix = "Level - ";

// ---- Checking ----

struct Checker {
    std::vector<std::string> faults;

    void Fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

    // Only these keys, each of the right kind when present, and the required ones present.
    bool Keys(const json& object, const std::string& where, std::initializer_list<std::string_view> allowed,
              std::initializer_list<std::string_view> required) {
        if (!object.is_object()) {
            Fault(where, "expected an object");
            return false;
        }
        bool ok = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (std::string_view k : allowed)
                known = known || it.key() == k;
            if (!known) {
                Fault(where + "." + it.key(), "unknown field");
                ok = false;
            }
        }
        for (std::string_view k : required)
            if (!object.contains(std::string(k))) {
                Fault(where + "." + std::string(k), "missing");
                ok = false;
            }
        return ok;
    }

    void Integer(const json& o, const std::string& where, const char* key, int min) {
        if (!o.contains(key)) return;
        const json& v = o[key];
        if (!v.is_number_integer()) return Fault(where + "." + key, "expected a whole number");
        if (v.get<long long>() < min) Fault(where + "." + key, "must be at least " + std::to_string(min));
    }

    void Boolean(const json& o, const std::string& where, const char* key) {
        if (o.contains(key) && !o[key].is_boolean()) Fault(where + "." + key, "expected true or false");
    }

    void Text(const json& o, const std::string& where, const char* key) {
        if (o.contains(key) && !o[key].is_string()) Fault(where + "." + key, "expected a text");
    }

    void Range(const json& o, const std::string& where, const char* key) {
        if (!o.contains(key)) return;
        const json& v = o[key];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return Fault(where + "." + key, "expected [lower, upper]");
        if (v[0].get<double>() < 0.0) return Fault(where + "." + key, "the lower bound is below 0");
        if (v[0].get<double>() > v[1].get<double>())
            Fault(where + "." + key, "the lower bound is above the upper one");
    }

    void Group(const json& g, const std::string& where, bool isInstant) {
        if (!Keys(g, where, {"pool", "count", "isGroup", "groupNum", "rangeFromUser", "spacing", "interval"},
                  {"pool", "count", "rangeFromUser", "interval"}))
            return;
        if (!g["pool"].is_string()) {
            Fault(where + ".pool", "expected a kind's name");
        } else {
            const std::string kind = g["pool"].get<std::string>();
            const Pool pool = PoolOf(kind);
            if (pool == Pool::Total)
                Fault(where + ".pool", "\"" + kind + "\" is not a kind of unit");
            else if (IsCreature(pool) == isInstant)
                Fault(where + ".pool", "\"" + kind + "\" cannot come " +
                                           (isInstant ? "in an instant wave" : "out of a burrow"));
            else if (!engine::Resources::Exists("Pool/" + kind))
                Fault(where + ".pool", "there is no template \"Pool/" + kind + "\" yet");
        }
        Integer(g, where, "count", 0);
        Boolean(g, where, "isGroup");
        Integer(g, where, "groupNum", 0);
        Integer(g, where, "rangeFromUser", 0);
        Integer(g, where, "spacing", 0);
        Range(g, where, "interval");
    }

    void Wave(const json& w, const std::string& where) {
        if (!Keys(w, where, {"spawnType", "isStatic", "delayWhenFinished", "musicClip", "groups"},
                  {"spawnType", "delayWhenFinished", "groups"}))
            return;
        bool isInstant = false;
        if (!w["spawnType"].is_string() || (w["spawnType"] != "Bug" && w["spawnType"] != "Instant"))
            Fault(where + ".spawnType", "expected \"Bug\" or \"Instant\"");
        else
            isInstant = w["spawnType"] == "Instant";
        Boolean(w, where, "isStatic");
        Range(w, where, "delayWhenFinished");
        Text(w, where, "musicClip");
        const json& groups = w["groups"];
        if (!groups.is_array() || groups.empty())
            return Fault(where + ".groups", "expected at least one group");
        for (size_t i = 0; i < groups.size(); ++i)
            Group(groups[i], where + ".groups[" + std::to_string(i) + "]", isInstant);
    }

    void Waves(const json& entry, const std::string& where) {
        const json& waves = entry["waves"];
        if (!waves.is_array() || waves.empty()) return Fault(where + ".waves", "expected at least one wave");
        for (size_t i = 0; i < waves.size(); ++i)
            Wave(waves[i], where + ".waves[" + std::to_string(i) + "]");
    }

    static Pool PoolOf(const std::string& name) {
        for (int i = 0; i < static_cast<int>(Pool::Total); ++i)
            if (PoolName(static_cast<Pool>(i)) == name) return static_cast<Pool>(i);
        return Pool::Total;
    }

    // The kinds that climb out of burrows; the instant waves take the others.
    static bool IsCreature(Pool p) {
        switch (p) {
        case Pool::Pawn:
        case Pool::Soldier:
        case Pool::Bomber:
        case Pool::Scarab:
        case Pool::Queen:
        case Pool::Scout:
        case Pool::Hauler:
        case Pool::Tanker:
        case Pool::Fly:
        case Pool::Ungoliant:
        case Pool::Slug:
        case Pool::Titan:
        case Pool::Karkinus:
        case Pool::Tyranopode:
        case Pool::Tuauk:
        case Pool::Deinolithe:
        case Pool::Scorpid:
        case Pool::Kraken:
            return true;
        default:
            return false;
        }
    }
};

// ---- The table file, read once per data root ----

struct Cache {
    uint64_t generation = ~0ull;
    std::string root;
    std::optional<json> table;
    // Why the table could not be used, one line per fault, each naming the file.
    std::vector<std::string> faults;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

const json* Table() {
    Cache& c = TheCache();
    const std::string root = engine::Resources::DataRoot().string();
    if (c.generation == engine::Resources::CacheGeneration() && c.root == root)
        return c.table ? &*c.table : nullptr;
    c.generation = engine::Resources::CacheGeneration();
    c.root = root;
    c.table.reset();
    c.faults.clear();
    const std::string file = "data/" + std::string(LevelTable::kFile);
    const auto refuse = [&c, &file](const std::vector<std::string>& faults) -> const json* {
        for (const std::string& f : faults) {
            c.faults.push_back(file + ": " + f);
            engine::Log::Write("engine: data error: " + c.faults.back());
        }
        return nullptr;
    };
    std::ifstream in(engine::Resources::DataRoot() / LevelTable::kFile, std::ios::binary);
    if (!in) return refuse({"missing"});
    json table = json::parse(in, nullptr, false, true);
    if (table.is_discarded()) return refuse({"not valid JSON"});
    const std::vector<std::string> faults = LevelTable::Check(table);
    if (!faults.empty()) return refuse(faults);
    c.table = std::move(table);
    return &*c.table;
}

json Pair(const json& v) {
    return json::array({v[0].get<double>(), v[1].get<double>()});
}

json GroupObject(const json& g, size_t index, bool isInstant) {
    json component = {{"type", isInstant ? "InstantSpawnee" : "Burrowee"},
                      {"pool", g["pool"]},
                      {"count", g["count"]},
                      {"isGroup", g.value("isGroup", false)},
                      {"groupNum", g.value("groupNum", 0)},
                      {"rangeFromUser", g["rangeFromUser"]},
                      {"spacing", g.value("spacing", 0)},
                      {"interval", Pair(g["interval"])}};
    return {{"name", "Group " + std::to_string(index + 1)}, {"components", json::array({component})}};
}

json WaveObject(const json& w, size_t index) {
    const bool isInstant = w["spawnType"] == "Instant";
    json spawner = {{"type", "Spawner"},
                    {"spawnType", w["spawnType"]},
                    {"delayWhenFinished", Pair(w["delayWhenFinished"])},
                    {"isStatic", w.value("isStatic", false)}};
    if (w.contains("musicClip")) spawner["musicClip"] = w["musicClip"];
    json groups = json::array();
    for (size_t i = 0; i < w["groups"].size(); ++i)
        groups.push_back(GroupObject(w["groups"][i], i, isInstant));
    // The spawner sits on a child of the wave at the origin: it removes its parent when it is done, and
    // it adds its own position to spawn points that are already world points.
    json spawnerObject = {
        {"name", isInstant ? "Instant Spawner" : "Burrower"},
        {"components", json::array({{{"type", isInstant ? "InstantSpawner" : "Burrower"}}})},
        {"children", groups}};
    return {{"name", "Wave " + std::to_string(index + 1)},
            {"components", json::array({spawner})},
            {"children", json::array({spawnerObject})}};
}

[[maybe_unused]] const bool kGeneratorRegistered = [] {
    engine::Resources::RegisterSceneGenerator(
        [](const std::string& name, json& out) { return LevelTable::MakeScene(name, out); });
    return true;
}();

} // namespace

std::string LevelTable::LevelSceneName(int level) {
    return std::string(kScenePrefix) + std::to_string(level);
}

std::vector<std::string> LevelTable::SceneNames() {
    std::vector<std::string> names;
    for (int level = 1; level <= kLevelCount; ++level)
        names.push_back(LevelSceneName(level));
    names.emplace_back(kEndlessScene);
    return names;
}

std::vector<std::string> LevelTable::Faults() {
    (void)Table();
    return TheCache().faults;
}

std::vector<std::string> LevelTable::Check(const json& table) {
    Checker c;
    if (!c.Keys(table, "table", {"levels", "endless"}, {"levels", "endless"})) return c.faults;
    const json& levels = table["levels"];
    if (!levels.is_array()) {
        c.Fault("levels", "expected an array");
        return c.faults;
    }
    std::set<long long> seen;
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string where = "levels[" + std::to_string(i) + "]";
        const json& level = levels[i];
        if (!c.Keys(level, where, {"level", "music1", "helpIndex", "waves"}, {"level", "waves"})) continue;
        const json& number = level["level"];
        if (!number.is_number_integer() || number.get<long long>() < 1 ||
            number.get<long long>() > kLevelCount)
            c.Fault(where + ".level", "expected a level number from 1 to " + std::to_string(kLevelCount));
        else if (!seen.insert(number.get<long long>()).second)
            c.Fault(where + ".level",
                    "level " + std::to_string(number.get<long long>()) + " is listed twice");
        c.Text(level, where, "music1");
        c.Integer(level, where, "helpIndex", 0);
        c.Waves(level, where);
    }
    for (int level = 1; level <= kLevelCount; ++level)
        if (!seen.count(level)) c.Fault("levels", "level " + std::to_string(level) + " is missing");
    if (c.Keys(table["endless"], "endless", {"waves"}, {"waves"})) c.Waves(table["endless"], "endless");
    return c.faults;
}

json LevelTable::SceneOf(const json& entry, bool isEndless) {
    json script;
    if (isEndless) {
        script = {{"type", "LevelEndless"}};
    } else if (entry.contains("helpIndex")) {
        script = {{"type", "LevelHelp"}, {"helpIndex", entry["helpIndex"]}};
    } else {
        script = {{"type", "LevelNormal"}};
    }
    if (!isEndless && entry.contains("music1")) script["music1"] = entry["music1"];
    json waves = json::array();
    for (size_t i = 0; i < entry["waves"].size(); ++i)
        waves.push_back(WaveObject(entry["waves"][i], i));
    // The manager comes first: its creation makes the tank and the pools the rest relies on.
    json objects = json::array();
    objects.push_back(
        {{"name", "Manager"}, {"components", json::array({{{"type", "Manager"}, {"sceneType", "Game"}}})}});
    objects.push_back({{"template", "Terrain"}});
    objects.push_back({{"name", "Level"}, {"components", json::array({script})}, {"children", waves}});
    return {{"objects", objects}};
}

bool LevelTable::MakeScene(const std::string& name, json& out) {
    (void)kGeneratorRegistered;
    const json* entry = nullptr;
    bool isEndless = false;
    if (name == kEndlessScene) {
        isEndless = true;
    } else if (name.rfind(kScenePrefix, 0) == 0) {
        const std::string digits = name.substr(kScenePrefix.size());
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int level = std::stoi(digits);
        if (level < 1 || level > kLevelCount || std::to_string(level) != digits) return false;
        const json* table = Table();
        if (!table) return false;
        for (const json& l : (*table)["levels"])
            if (l["level"].get<int>() == level) entry = &l;
    } else {
        return false;
    }
    if (isEndless) {
        const json* table = Table();
        if (!table) return false;
        entry = &(*table)["endless"];
    }
    if (!entry) return false;
    out = SceneOf(*entry, isEndless);
    return true;
}

} // namespace game
