/*
 * Expands a JSON file of rules into a full level table and turns its entries into scenes.
 * LevelTable::Build reads the rules into plain structs, which Builder checks and expands. Table
 * loads the file and caches either the result or the faults for the current data root and cache
 * generation. MakeScene, registered as a scene generator, finds the entry for a scene name and
 * passes it to SceneOf, which writes the object tree. A fault ends the build, so no partial table
 * is cached.
 */
#include "game/core/levels/LevelTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/FieldReader.h"
#include "engine/resources/Resources.h"
#include "game/core/pools/BugPool.h"
#include "game/core/pools/InstantPool.h"
#include "game/core/pools/Pool.h"
#include "game/core/waves/GroupFields.h"

namespace game {

using nlohmann::json;
using Pair = std::array<double, 2>;

namespace {

constexpr std::string_view kScenePrefix = "Level - ";
constexpr Pair kUnset = {-1.0, -1.0};

// A pause in seconds, [lower, upper]; left out, it stays kUnset.
void ReadPause(engine::FieldReader& f, std::string_view field, Pair& p) {
    DataRange::Read(f, field, p);
    // A pair equal to kUnset passes although its lower bound is negative, because it stands for an
    // absent field.
    if (!f.Failed() && p != kUnset && p[0] < 0.0) f.Fail(std::string(field) + ": the lower bound is below 0");
}

// A field whose absence means "as the rules say".
template <class T> void ReadOptional(engine::FieldReader& f, std::string_view field, std::optional<T>& out) {
    // Leaving `out` empty keeps an absent field apart from one written with its default: a written
    // isStatic of false overrides a rule's true, an absent one does not.
    if (!f.Has(field)) return;
    T v{};
    f(field, v);
    out = v;
}

// ---- The rules, as read ----

// A pair that slides from the first level's value to the last level's, rounded to hundredths.
struct Slide {
    Pair first{0.0, 0.0};
    Pair last{0.0, 0.0};

    // Level 1 gives `first` and level kLevelCount gives `last`. From 4.0 to 2.0, level 34 has t =
    // 33/99, so 3.333 is rounded to 3.33.
    Pair At(int level) const {
        const double t = static_cast<double>(level - 1) / (LevelTable::kLevelCount - 1);
        return {Hundredths(first[0] + (last[0] - first[0]) * t),
                Hundredths(first[1] + (last[1] - first[1]) * t)};
    }
    static double Hundredths(double v) { return std::round(v * 100.0) / 100.0; }
};

void ReadFields(Slide& s, engine::FieldReader& f) {
    ReadPause(f, "first", s.first);
    ReadPause(f, "last", s.last);
}

struct Group {
    std::string pool;
    int count = 0;
    bool isGroup = false;
    // Left out: 1 for a shared spawn point, else the group's place in its wave counted from 1.
    int groupNum = -1;
    int rangeFromUser = 0;
    int spacing = 0;
    // Left out: the level's pace.
    Pair interval = kUnset;
};

void ReadFields(Group& g, engine::FieldReader& f) {
    f("pool", g.pool);
    GroupFields::Read(f, g);
    // kUnset must pass here, since GroupJson later replaces it with the interval of the level or
    // the endless pace.
    if (!f.Failed() && g.interval != kUnset && g.interval[0] < 0.0)
        f.Fail("interval: the lower bound is below 0");
}

struct Wave {
    std::string spawnType = "Bug";
    // Left out: what the rules give the wave's place (the first wave and the big wave are static).
    std::optional<bool> isStatic;
    Pair delayWhenFinished = kUnset;
    std::optional<std::string> musicClip;
    std::vector<Group> groups;
};

void ReadFields(Wave& w, engine::FieldReader& f) {
    f("spawnType", w.spawnType);
    ReadOptional(f, "isStatic", w.isStatic);
    ReadPause(f, "delayWhenFinished", w.delayWhenFinished);
    ReadOptional(f, "musicClip", w.musicClip);
    f("groups", w.groups);
}

struct Level {
    int level = 0;
    std::optional<std::string> music1;
    std::optional<int> helpIndex;
    Pair delayWhenFinished = kUnset;
    Pair interval = kUnset;
    std::vector<Wave> waves;
};

void ReadFields(Level& l, engine::FieldReader& f) {
    f("level", l.level);
    ReadOptional(f, "music1", l.music1);
    if (f.Has("helpIndex")) {
        int v = 0;
        GroupFields::ReadCount(f, "helpIndex", v);
        l.helpIndex = v;
    }
    ReadPause(f, "delayWhenFinished", l.delayWhenFinished);
    ReadPause(f, "interval", l.interval);
    f("waves", l.waves);
}

// What a kind that joins adds to every level from then on, without touching the groups written out.
struct Adds {
    // "last" (the last wave before the big one), "each" (every wave after the first), "first" or
    // "big" (on big-wave levels only). Machines always come in one instant wave of their own, before
    // the big wave.
    std::string wave = "last";
    // Every this many levels from the one the kind joins.
    int every = 1;
    // The count at the level the kind joins and at the last level, rounded in between.
    std::array<int, 2> count{1, 1};
    bool isGroup = false;
    int rangeFromUser = 60;
    int spacing = 10;
    // Into every endless wave too, at the count of its pace.
    bool endless = false;
};

void ReadFields(Adds& a, engine::FieldReader& f) {
    f("wave", a.wave);
    f("every", a.every);
    if (f.Has("count")) {
        // Read into a vector first, so that a list of the wrong length gets its own fault and
        // `count` keeps its default pair.
        std::vector<int> c;
        f("count", c);
        if (!f.Failed() && (c.size() != 2 || c[0] < 0 || c[1] < 0))
            f.Fail("count: expected [at joining, at the last level], each at least 0");
        else if (!f.Failed())
            a.count = {c[0], c[1]};
    }
    f("isGroup", a.isGroup);
    GroupFields::ReadCount(f, "rangeFromUser", a.rangeFromUser);
    GroupFields::ReadCount(f, "spacing", a.spacing);
    f("endless", a.endless);
    // Builder::Waves takes a remainder by `every`, so zero must not get past this point.
    if (!f.Failed() && a.every < 1) f.Fail("every: must be at least 1");
    if (!f.Failed() && a.wave != "last" && a.wave != "each" && a.wave != "first" && a.wave != "big")
        f.Fail("wave: expected \"last\", \"each\", \"first\" or \"big\"");
}

struct Kind {
    std::string pool;
    // The first level that may use it.
    int joins = 1;
    std::optional<Adds> adds;
};

void ReadFields(Kind& k, engine::FieldReader& f) {
    f("pool", k.pool)("joins", k.joins);
    ReadOptional(f, "adds", k.adds);
}

struct Music {
    std::vector<std::string> tracks;
    int levelsPerTrack = 10;
};

void ReadFields(Music& m, engine::FieldReader& f) {
    f("tracks", m.tracks)("levelsPerTrack", m.levelsPerTrack);
    // Builder::Build divides by this number when it picks a track.
    if (!f.Failed() && m.levelsPerTrack < 1) f.Fail("levelsPerTrack: must be at least 1");
}

struct Pace {
    Slide delayWhenFinished;
    Slide interval;
};

void ReadFields(Pace& p, engine::FieldReader& f) {
    f("delayWhenFinished", p.delayWhenFinished)("interval", p.interval);
}

// What the rules give a wave by its place.
struct WaveRule {
    bool isStatic = false;
    std::optional<std::string> musicClip;
    // Big waves: on every level that is a multiple of this.
    int every = 0;
};

// Shared by firstWave and bigWave, but the builder looks at `every` only for bigWave, where zero
// or less means no level has a big wave.
void ReadFields(WaveRule& w, engine::FieldReader& f) {
    f("isStatic", w.isStatic);
    ReadOptional(f, "musicClip", w.musicClip);
    f("every", w.every);
}

struct Endless {
    // The pace of wave i is the pace of level from + i * step.
    int paceFrom = 1;
    int paceStep = 0;
    std::vector<Wave> waves;
};

void ReadFields(Endless& e, engine::FieldReader& f) {
    f("paceFrom", e.paceFrom)("paceStep", e.paceStep)("waves", e.waves);
}

struct Rules {
    Pace pace;
    Music music;
    std::vector<int> helpLevels;
    WaveRule firstWave;
    WaveRule bigWave;
    std::vector<Kind> kinds;
    std::vector<Level> levels;
    Endless endless;
};

void ReadFields(Rules& r, engine::FieldReader& f) {
    f("pace", r.pace)("music", r.music)("helpLevels", r.helpLevels)("firstWave", r.firstWave);
    f("bigWave", r.bigWave)("kinds", r.kinds)("levels", r.levels)("endless", r.endless);
}

// ---- Building the table's levels from the rules ----

bool IsMachine(Pool p) {
    for (const auto& [name, value] : kInstantPoolNames)
        if (ToPool(value) == p) return true;
    return false;
}

// Returns Pool::Total for an unknown name, so callers must test for it before they use the result
// as a pool.
Pool PoolOf(std::string_view name) {
    for (int i = 0; i < static_cast<int>(Pool::Total); ++i)
        if (PoolName(static_cast<Pool>(i)) == name) return static_cast<Pool>(i);
    return Pool::Total;
}

bool IsUnit(Pool p) {
    if (IsMachine(p)) return true;
    for (const auto& [name, value] : kBugPoolNames)
        if (ToPool(value) == p) return true;
    return false;
}

json PairJson(const Pair& p) {
    return json::array({p[0], p[1]});
}

// Checks the rules and writes the table as JSON. It keeps a reference to the rules, which must
// outlive it, and the text of the first fault.
struct Builder {
    const Rules& rules;
    std::string fault;

    // Returns false so that a check can record its fault and leave in one statement. Only the
    // first fault is kept; a later one does not replace it.
    bool Fail(const std::string& where, const std::string& what) {
        if (fault.empty()) fault = where + ": " + what;
        return false;
    }

    const Kind* KindOf(const std::string& pool) const {
        for (const Kind& k : rules.kinds)
            if (k.pool == pool) return &k;
        return nullptr;
    }

    // Must pass before any wave is built: KindOf relies on each pool being listed once, AddedCount
    // on `joins` being in range, and the groups that kinds add are not put through CheckGroup.
    bool CheckKinds() {
        std::set<std::string> seen;
        for (size_t i = 0; i < rules.kinds.size(); ++i) {
            const Kind& k = rules.kinds[i];
            const std::string where = "kinds[" + std::to_string(i) + "]";
            const Pool pool = PoolOf(k.pool);
            if (pool == Pool::Total || !IsUnit(pool))
                return Fail(where + ".pool", "\"" + k.pool + "\" is not a kind of unit");
            if (!engine::Resources::Exists("Pool/" + k.pool))
                return Fail(where + ".pool", "there is no template \"Pool/" + k.pool + "\" yet");
            if (!seen.insert(k.pool).second)
                return Fail(where + ".pool", "\"" + k.pool + "\" is listed twice");
            if (k.joins < 1 || k.joins > LevelTable::kLevelCount)
                return Fail(where + ".joins",
                            "expected a level number from 1 to " + std::to_string(LevelTable::kLevelCount));
        }
        return true;
    }

    // `level` 0 is the endless scene, where every listed kind may come.
    bool CheckGroup(const Group& g, const std::string& where, bool isInstant, int level) {
        const Pool pool = PoolOf(g.pool);
        if (pool == Pool::Total || !IsUnit(pool))
            return Fail(where + ".pool", "\"" + g.pool + "\" is not a kind of unit");
        // A wave has a single spawn type, so machines are accepted only in instant waves and the
        // other units only in burrow waves.
        if (IsMachine(pool) != isInstant)
            return Fail(where + ".pool", "\"" + g.pool + "\" cannot come " +
                                             (isInstant ? "in an instant wave" : "out of a burrow"));
        if (!engine::Resources::Exists("Pool/" + g.pool))
            return Fail(where + ".pool", "there is no template \"Pool/" + g.pool + "\" yet");
        const Kind* kind = KindOf(g.pool);
        if (!kind) return Fail(where + ".pool", "\"" + g.pool + "\" is not in the kinds");
        if (level > 0 && level < kind->joins)
            return Fail(where + ".pool", "\"" + g.pool + "\" joins at level " + std::to_string(kind->joins));
        return true;
    }

    // Fills in what the group left out. `index` counts from 0, so the third group without a
    // groupNum gets 3, or 1 if isGroup is set. The given interval is used only when the group has
    // none of its own.
    json GroupJson(const Group& g, size_t index, const Pair& interval) const {
        return {{"pool", g.pool},
                {"count", g.count},
                {"isGroup", g.isGroup},
                {"groupNum", g.groupNum >= 0 ? g.groupNum : (g.isGroup ? 1 : static_cast<int>(index) + 1)},
                {"rangeFromUser", g.rangeFromUser},
                {"spacing", g.spacing},
                {"interval", PairJson(g.interval == kUnset ? interval : g.interval)}};
    }

    // Slides from count[0] at the joining level to count[1] at the last. For a kind that joins at
    // 20 with counts 2 and 10, level 60 gives t = 40/80 and a count of 6. A level below `joins`,
    // possible with an endless pace, is clamped and gives count[0].
    static int AddedCount(const Kind& k, int level) {
        const Adds& a = *k.adds;
        // A kind that joins at the last level has no span to slide over; the division below would
        // be by zero.
        if (k.joins >= LevelTable::kLevelCount) return a.count[0];
        const double t = static_cast<double>(std::clamp(level, k.joins, LevelTable::kLevelCount) - k.joins) /
                         (LevelTable::kLevelCount - k.joins);
        return static_cast<int>(std::lround(a.count[0] + (a.count[1] - a.count[0]) * t));
    }

    Group Added(const Kind& k, int level) const {
        Group g;
        g.pool = k.pool;
        g.count = AddedCount(k, level);
        g.isGroup = k.adds->isGroup;
        g.rangeFromUser = k.adds->rangeFromUser;
        g.spacing = k.adds->spacing;
        return g;
    }

    // The waves of one level (`level` > 0) or of the endless scene (0), rules applied.
    bool Waves(const std::vector<Wave>& written, const std::string& where, int level, const Pair& levelDelay,
               const Pair& levelInterval, json& out) {
        if (written.empty()) return Fail(where, "expected at least one wave");
        const bool isBigLevel = level > 0 && rules.bigWave.every > 0 && level % rules.bigWave.every == 0;
        // Works on a copy, since the kinds append groups below and the rules are const.
        std::vector<Wave> waves = written;
        // The level whose pace each wave takes.
        std::vector<int> paces;
        // Endless waves each take a pace of their own: with paceFrom 10 and paceStep 5, the wave
        // at index 3 uses level 25. The clamp keeps a long list within the levels that Slide::At
        // is meant for.
        for (size_t i = 0; i < waves.size(); ++i)
            paces.push_back(
                level > 0 ? level
                          : std::clamp(rules.endless.paceFrom + static_cast<int>(i) * rules.endless.paceStep,
                                       1, LevelTable::kLevelCount));
        // The written groups are checked before the kinds add theirs, so the indexes in a fault
        // match the positions in the file.
        for (size_t i = 0; i < waves.size(); ++i) {
            const std::string w = where + "[" + std::to_string(i) + "]";
            if (waves[i].spawnType != "Bug" && waves[i].spawnType != "Instant")
                return Fail(w + ".spawnType", "expected \"Bug\" or \"Instant\"");
            if (waves[i].groups.empty()) return Fail(w + ".groups", "expected at least one group");
            for (size_t j = 0; j < waves[i].groups.size(); ++j)
                if (!CheckGroup(waves[i].groups[j], w + ".groups[" + std::to_string(j) + "]",
                                waves[i].spawnType == "Instant", level))
                    return false;
        }
        // What the kinds that joined add, after the groups written out.
        const size_t big = isBigLevel && waves.size() > 1 ? waves.size() - 1 : waves.size();
        // Kept apart from `waves` until the output is written, so that `big` and the indexes into
        // `paces` stay valid while kinds are added.
        std::optional<Wave> instant;
        for (const Kind& k : rules.kinds) {
            if (!k.adds) continue;
            const Adds& a = *k.adds;
            const bool isMachine = IsMachine(PoolOf(k.pool));
            if (level == 0) {
                if (!a.endless) continue;
                // The endless scene ignores `joins`, `every` and `wave`: a kind marked endless
                // goes into every wave of its spawn type, with the count for that wave's pace.
                for (size_t i = 0; i < waves.size(); ++i)
                    if ((waves[i].spawnType == "Instant") == isMachine)
                        waves[i].groups.push_back(Added(k, paces[i]));
                continue;
            }
            // Counted from the joining level, not from level 1: a kind that joins at 12 with
            // `every` 5 comes at 12, 17, 22 and so on.
            if (level < k.joins || (level - k.joins) % a.every != 0) continue;
            if (isMachine) {
                if (!instant) {
                    instant = Wave{};
                    instant->spawnType = "Instant";
                }
                // A machine's `wave` setting has no effect here; all machines due at this level
                // share the one instant wave.
                instant->groups.push_back(Added(k, level));
                continue;
            }
            auto addTo = [&](size_t i) {
                // Skips an instant wave written in the rules, because a unit from a burrow cannot
                // come in it. The kind is then left out of that place, not moved to another wave.
                if (i < waves.size() && waves[i].spawnType == "Bug")
                    waves[i].groups.push_back(Added(k, level));
            };
            if (a.wave == "first") {
                addTo(0);
            } else if (a.wave == "big") {
                if (big < waves.size()) addTo(big);
            } else if (a.wave == "each") {
                for (size_t i = 1; i < big; ++i)
                    addTo(i);
            } else if (big > 1) {
                // With four waves and no big one this is index 3; if the fourth is big, index 2.
                // When only the first wave comes before `big`, nothing is added, so the opening
                // wave grows only through "first".
                addTo(big - 1);
            }
        }
        out = json::array();
        for (size_t i = 0; i < waves.size(); ++i) {
            const Wave& w = waves[i];
            const bool isFirst = level > 0 && i == 0;
            const bool isBig = level > 0 && i == big;
            // At most one rule applies, as `big` is never 0. Endless waves get none, so what they
            // leave out falls back to not static and no music change.
            const WaveRule* rule = isFirst ? &rules.firstWave : isBig ? &rules.bigWave : nullptr;
            // The wave's own pause wins, then the level's; an endless wave falls back to the pace
            // picked for its index.
            const Pair delay = w.delayWhenFinished != kUnset ? w.delayWhenFinished
                               : level > 0                   ? levelDelay
                                                             : rules.pace.delayWhenFinished.At(paces[i]);
            const Pair interval = level > 0 ? levelInterval : rules.pace.interval.At(paces[i]);
            json wave = {{"spawnType", w.spawnType},
                         {"isStatic", w.isStatic.value_or(rule ? rule->isStatic : false)},
                         {"delayWhenFinished", PairJson(delay)}};
            // With neither a clip of its own nor one from a rule, the key is left out, and
            // WaveObject then gives the spawner no musicClip.
            if (w.musicClip)
                wave["musicClip"] = *w.musicClip;
            else if (rule && rule->musicClip)
                wave["musicClip"] = *rule->musicClip;
            json groups = json::array();
            for (size_t j = 0; j < w.groups.size(); ++j)
                groups.push_back(GroupJson(w.groups[j], j, interval));
            wave["groups"] = groups;
            // Written just ahead of the big wave, so the big wave still closes the level.
            if (instant && i == big) out.push_back(InstantWave(*instant, levelDelay, levelInterval));
            out.push_back(wave);
        }
        // Without a big wave the loop never meets `big`, so the machines' wave goes last.
        if (instant && big == waves.size()) out.push_back(InstantWave(*instant, levelDelay, levelInterval));
        return true;
    }

    json InstantWave(const Wave& w, const Pair& delay, const Pair& interval) const {
        json groups = json::array();
        for (size_t j = 0; j < w.groups.size(); ++j)
            groups.push_back(GroupJson(w.groups[j], j, interval));
        return {{"spawnType", "Instant"},
                {"isStatic", false},
                {"delayWhenFinished", PairJson(delay)},
                {"groups", groups}};
    }

    // Works in two passes: the first checks that each level number occurs exactly once, the second
    // expands the entries. Levels may stand in any order in the file, and faults name their
    // position there, not the level number.
    bool Build(json& table) {
        if (!CheckKinds()) return false;
        json levels = json::array();
        // One slot more than there are levels, so that level numbers index it directly; slot 0
        // stays unused. The range check below must come before the lookup.
        std::vector<const Level*> byNumber(LevelTable::kLevelCount + 1, nullptr);
        for (size_t i = 0; i < rules.levels.size(); ++i) {
            const Level& l = rules.levels[i];
            const std::string where = "levels[" + std::to_string(i) + "]";
            if (l.level < 1 || l.level > LevelTable::kLevelCount)
                return Fail(where + ".level",
                            "expected a level number from 1 to " + std::to_string(LevelTable::kLevelCount));
            if (byNumber[l.level])
                return Fail(where + ".level", "level " + std::to_string(l.level) + " is listed twice");
            byNumber[l.level] = &l;
        }
        for (int n = 1; n <= LevelTable::kLevelCount; ++n)
            if (!byNumber[n]) return Fail("levels", "level " + std::to_string(n) + " is missing");
        for (size_t i = 0; i < rules.levels.size(); ++i) {
            const Level& l = rules.levels[i];
            const int n = l.level;
            json entry = {{"level", n}};
            // Without a track of its own, a level takes one by blocks, starting over when the list
            // ends. With three tracks and 10 levels per track, level 35 gives 34 / 10 = 3, and 3 %
            // 3 = 0, the first track.
            if (l.music1)
                entry["music1"] = *l.music1;
            else if (!rules.music.tracks.empty())
                entry["music1"] =
                    rules.music.tracks[static_cast<size_t>((n - 1) / rules.music.levelsPerTrack) %
                                       rules.music.tracks.size()];
            // A level's position in helpLevels is its help page: the third number listed opens
            // page 2. A helpIndex written in the level takes precedence.
            const auto help = std::find(rules.helpLevels.begin(), rules.helpLevels.end(), n);
            if (l.helpIndex)
                entry["helpIndex"] = *l.helpIndex;
            else if (help != rules.helpLevels.end())
                entry["helpIndex"] = help - rules.helpLevels.begin();
            const Pair delay =
                l.delayWhenFinished != kUnset ? l.delayWhenFinished : rules.pace.delayWhenFinished.At(n);
            const Pair interval = l.interval != kUnset ? l.interval : rules.pace.interval.At(n);
            json waves;
            if (!Waves(l.waves, "levels[" + std::to_string(i) + "].waves", n, delay, interval, waves))
                return false;
            entry["waves"] = waves;
            levels.push_back(entry);
        }
        // MakeScene finds a level by its index in this array, so the order must follow the level
        // numbers.
        std::sort(levels.begin(), levels.end(),
                  [](const json& a, const json& b) { return a["level"].get<int>() < b["level"].get<int>(); });
        json endlessWaves;
        // The kUnset pairs are never used: at level 0 both the pause and the interval come from
        // the pace of each wave.
        if (!Waves(rules.endless.waves, "endless.waves", 0, kUnset, kUnset, endlessWaves)) return false;
        // Assigned only after everything has passed, so the caller's table is unchanged on a
        // fault.
        table = {{"levels", levels}, {"endless", {{"waves", endlessWaves}}}};
        return true;
    }
};

// ---- The table file, read and built once per data root ----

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

// Returns the cached table, or rebuilds it when the data root or the cache generation has changed.
// Null means the file was refused; the reasons are then in the cache's faults.
const json* Table() {
    Cache& c = TheCache();
    const std::string root = engine::Resources::DataRoot().string();
    if (c.generation == engine::Resources::CacheGeneration() && c.root == root)
        return c.table ? &*c.table : nullptr;
    // The key is stored before the file is read, so a refusal is cached too: later calls return
    // null without reading the file or logging the faults again.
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
    // The last two arguments turn off exceptions and allow comments in the file. A syntax error
    // therefore shows up as a discarded value, tested next.
    const json rules = json::parse(in, nullptr, false, true);
    if (rules.is_discarded()) return refuse({"not valid JSON"});
    json table;
    if (const std::string fault = LevelTable::Build(rules, table); !fault.empty()) return refuse({fault});
    c.table = std::move(table);
    return &*c.table;
}

json GroupObject(const json& g, size_t index, bool isInstant) {
    json component = {{"type", isInstant ? "InstantSpawnee" : "Burrowee"},
                      {"pool", g["pool"]},
                      {"count", g["count"]},
                      {"isGroup", g["isGroup"]},
                      {"groupNum", g["groupNum"]},
                      {"rangeFromUser", g["rangeFromUser"]},
                      {"spacing", g["spacing"]},
                      {"interval", g["interval"]}};
    return {{"name", "Group " + std::to_string(index + 1)}, {"components", json::array({std::move(component)})}};
}

// Builds a nest of three: the wave object with the Spawner, one child with the component that
// matches the spawn type, and the groups below that child. GroupObject gets the same isInstant, so
// the groups' component type agrees with their parent's.
json WaveObject(const json& w, size_t index) {
    const bool isInstant = w["spawnType"] == "Instant";
    json spawner = {{"type", "Spawner"},
                    {"spawnType", w["spawnType"]},
                    {"delayWhenFinished", w["delayWhenFinished"]},
                    {"isStatic", w["isStatic"]}};
    if (w.contains("musicClip")) spawner["musicClip"] = w["musicClip"];
    json groups = json::array();
    for (size_t i = 0; i < w["groups"].size(); ++i)
        groups.push_back(GroupObject(w["groups"][i], i, isInstant));
    // The spawner sits on a child of the wave at the origin: it removes its parent when it is done, and
    // it adds its own position to spawn points that are already world points.
    json spawnerObject = {
        {"name", isInstant ? "Instant Spawner" : "Burrower"},
        {"components", json::array({{{"type", isInstant ? "InstantSpawner" : "Burrower"}}})},
        {"children", std::move(groups)}};
    return {{"name", "Wave " + std::to_string(index + 1)},
            {"components", json::array({std::move(spawner)})},
            {"children", json::array({std::move(spawnerObject)})}};
}

// Initialising this constant is what registers MakeScene with the resources; the value itself
// carries no information.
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

// Calls Table first so that the faults belong to the current data; otherwise they could be those
// of an earlier root or generation.
std::vector<std::string> LevelTable::Faults() {
    (void)Table();
    return TheCache().faults;
}

// Needs no file, so rules from any source can be tried. The steps run in order: read the fields,
// refuse the unknown ones, then check and expand.
std::string LevelTable::Build(const json& rules, json& table) {
    Rules r;
    engine::FieldReader::Context context;
    context.fields = &rules;
    if (!rules.is_object()) return "expected an object";
    engine::FieldReader reader(context);
    ReadFields(r, reader);
    if (!context.error.empty()) return context.error;
    // A misspelt field would otherwise be passed over and its default used without notice. This
    // has to follow ReadFields, which determines what counts as read.
    if (std::vector<std::string> unread = context.UnreadFields(); !unread.empty())
        return unread.front() + ": unknown field";
    Builder builder{r, {}};
    if (!builder.Build(table)) return builder.fault;
    return {};
}

// The pointer leads into the static cache, so do not keep it across a change of data root or cache
// generation: the next call that rebuilds the table replaces what it points to.
const json* LevelTable::Built() {
    return Table();
}

// Picks the level script from the entry: a helpIndex makes it a LevelHelp, otherwise it is a
// LevelNormal. Expects an entry from a built table, as the fields of its waves and groups are read
// without checks.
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
    objects.push_back({{"name", "Level"},
                       {"components", json::array({std::move(script)})},
                       {"children", std::move(waves)}});
    return {{"objects", std::move(objects)}};
}

bool LevelTable::MakeScene(const std::string& name, json& out) {
    (void)kGeneratorRegistered;
    const json* entry = nullptr;
    bool isEndless = false;
    if (name == kEndlessScene) {
        isEndless = true;
    } else if (name.rfind(kScenePrefix, 0) == 0) {
        const std::string digits = name.substr(kScenePrefix.size());
        // At most three digits reach std::stoi, so it can neither throw nor overflow.
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int level = std::stoi(digits);
        // Comparing with the number written back refuses leading zeros: "Level - 7" is a scene,
        // "Level - 07" is not.
        if (level < 1 || level > kLevelCount || std::to_string(level) != digits) return false;
        const json* table = Table();
        if (!table) return false;
        // Level n sits at index n - 1 because the builder refuses gaps and duplicates and sorts by
        // number.
        entry = &(*table)["levels"][static_cast<size_t>(level - 1)];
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
