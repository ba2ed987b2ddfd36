#include "game/core/manager/Manager.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/SaveFile.h"
#include "game/core/progress/SaveAddress.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Manager::tagnameReachedLevel = "CurReachedLevel";
                                     Manager::tagnameLevelScore = "LevelScore";
                                     Manager::tagnameHighScore = "HighScore";
                                     Manager::tagnameEntityClassBrief = "entityClassBriefInfo";
                                 }),
                                 true);

engine::SaveFile& File() {
    (void)kStaticsRegistered;
    return engine::SaveFile::Default();
}


// The file can be edited by hand, so a stored count is never trusted to be sane: negative scores
// or levels would subtract from totals and open nothing.
int LoadNonNegativeInt(std::string_view key) {
    const std::string_view address = SaveAddress(key);
    if (!File().Exists(address)) return 0;
    return std::max(File().LoadInt(address), 0);
}

// A whole number with optional surrounding blanks and sign; anything else (or one too large for an
// int) is not a number.
bool TryParseWhole(std::string_view text, int& out) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// True when the running scene is one of the numbered levels, so that the per-level keys exist.
bool IsLevelIndex(int index) {
    return index >= 0 && index < Manager::maxLevel;
}

} // namespace

// ---- Level numbers ----

int Manager::ParseInt(std::string_view str, const std::vector<std::string>& split, int index) {
    if (index < 0) return 0;
    // Pieces between separators, empty ones kept; at each position the first separator of the list
    // that matches there wins.
    int piece = 0;
    size_t start = 0;
    size_t pos = 0;
    while (pos < str.size()) {
        size_t matched = 0;
        for (const std::string& sep : split)
            if (!sep.empty() && str.substr(pos, sep.size()) == sep) {
                matched = sep.size();
                break;
            }
        if (matched == 0) {
            ++pos;
            continue;
        }
        if (piece == index) break;
        ++piece;
        pos += matched;
        start = pos;
    }
    if (piece != index) return 0;
    const size_t end = pos < str.size() ? pos : str.size();
    int value = 0;
    return TryParseWhole(str.substr(start, end - start), value) ? value : 0;
}

int Manager::CurLevelIndex() {
    // "Menu", "Endless" and "Ending" have no second piece: they are level 0. Asked for all through a
    // level's end: the separator's list is made once.
    static const std::vector<std::string> separator{" - "};
    return ParseInt(engine::World::SceneName(), separator, 1);
}

int Manager::CurLevelArrayIndex() {
    return CurLevelIndex() - 1;
}

int Manager::CurrentLevelNumber() {
    std::string digits;
    for (char c : engine::World::SceneName())
        if (c >= '0' && c <= '9') digits.push_back(c);
    int value = 0;
    return TryParseWhole(digits, value) ? value : 0;
}

// ---- Progress keys ----

void Manager::SaveReachedLevel() {
    const int level = CurLevelIndex();
    if (level > LoadReachedLevel()) File().SaveInt(SaveAddress(tagnameReachedLevel), level);
}

int Manager::LoadReachedLevel() {
    return std::min(LoadNonNegativeInt(tagnameReachedLevel), maxLevel);
}

void Manager::SaveLevelScore(int curHp) {
    const int index = CurLevelArrayIndex();
    if (!IsLevelIndex(index)) return;
    if (LoadLevelScore(index) == 0) File().SaveInt(SaveAddress(TagnameLevelScore(index)), curHp);
}

int Manager::LoadLevelScore(int index) {
    return LoadNonNegativeInt(TagnameLevelScore(index));
}

std::string Manager::TagnameLevelScore(int index) {
    return tagnameLevelScore + std::to_string(index);
}

void Manager::SaveHighScore(int highscore) {
    const int index = CurLevelArrayIndex();
    if (!IsLevelIndex(index)) return;
    if (LoadHighScore(index) == 0) File().SaveInt(SaveAddress(TagnameHighScore(index)), highscore);
}

int Manager::LoadHighScore(int index) {
    return LoadNonNegativeInt(TagnameHighScore(index));
}

std::string Manager::TagnameHighScore(int index) {
    return tagnameHighScore + std::to_string(index);
}

int Manager::TotalHighScore() {
    // The total comes from a file the player can edit, so whatever receives it (the online board)
    // must not trust it; here it only must not overflow when a hundred scores are near the limit.
    long long total = 0;
    for (int i = 0; i < maxLevel; ++i)
        total += LoadHighScore(i);
    return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

void Manager::SaveEntityClassBrief(EntityClass entityClass) {
    File().SaveBool(SaveAddress(tagnameEntityClassBrief, EntityClassName(entityClass)), true);
}

bool Manager::LoadEntityClassBrief(EntityClass entityClass) {
    const std::string_view address = SaveAddress(tagnameEntityClassBrief, EntityClassName(entityClass));
    return File().Exists(address) && File().LoadBool(address);
}

void Manager::SetMedal(engine::Node* medal, int score) {
    if (!medal) return;
    static constexpr int kThresholds[] = {0, 35, 70};
    for (size_t i = 0; i < 3; ++i)
        if (engine::Node* star = medal->GetChild(i)) star->GetObject().SetActive(score > kThresholds[i]);
}

} // namespace game
