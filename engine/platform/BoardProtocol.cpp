/*
 * Checks, encodes and parses what travels between game and board server. Outgoing scores pass
 * through ScoreForm, which relies on FormEncode; a reply passes through ParseBoard, which applies
 * the same name check and score range to each row. Bad input is reported by false, nullopt or a
 * skipped row, and the functions share no mutable state.
 */
#include "engine/platform/BoardProtocol.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

namespace engine::board {

namespace {

// Decodes one code point starting at s[i]; nullopt for anything that is not shortest-form UTF-8 of
// a scalar value.
std::optional<char32_t> NextCodePoint(std::string_view s, size_t& i) {
    // The caller must pass i below s.size(). On failure i stays where it was; on success it moves
    // past the whole sequence.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        // C0 and C1 are left out below because they could only start overlong forms of ASCII.
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    // i + extra is the index of the last byte needed, so a sequence cut off by the end of the text
    // is refused before it is read.
    if (i + extra >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest value that needs each length, indexed by extra. E0 80 80 decodes to 0, below 0x800,
    // and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return cp;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsValidName(std::string_view name) {
    size_t count = 0;
    for (size_t i = 0; i < name.size();) {
        const std::optional<char32_t> cp = NextCodePoint(name, i);
        if (!cp || IsControl(*cp)) return false;
        // Counts code points, not bytes, so a valid name can take up to 72 bytes.
        if (++count > kMaxNameCodePoints) return false;
    }
    return count > 0;
}

std::optional<int> ParseScore(std::string_view text) {
    // Ten digits are enough for the largest score and always fit an int64_t, so from_chars below
    // cannot overflow. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > kMaxScore) return std::nullopt;
    return static_cast<int>(value);
}

std::string FormEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte becomes three characters.
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        // Unsigned, so that bytes from 0x80 up give a kHex index of 0 to 15 rather than a negative
        // one.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> FormDecode(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%') {
            // Both digits must exist: "%4" is refused, while "%41" gives 'A'.
            if (i + 2 >= value.size()) return std::nullopt;
            const int hi = HexValue(value[i + 1]), lo = HexValue(value[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string ScoreForm(std::string_view name, int score) {
    return "name=" + FormEncode(name) + "&score=" + std::to_string(score);
}

std::vector<Row> ParseBoard(std::string_view body, size_t maxRows) {
    std::vector<Row> rows;
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return rows;
    const auto scores = doc.find("scores");
    if (scores == doc.end() || !scores->is_array()) return rows;
    for (const nlohmann::json& entry : *scores) {
        // The cap applies before sorting, so the rows kept are the first valid ones in the
        // server's order. Skipped entries do not count.
        if (rows.size() >= maxRows) break;
        if (!entry.is_object()) continue;
        const auto name = entry.find("name");
        const auto score = entry.find("score");
        if (name == entry.end() || !name->is_string() || score == entry.end() || !score->is_number_integer()) continue;
        const std::string& text = name->get_ref<const std::string&>();
        // An unsigned number beyond the int64_t range turns negative here and falls to the check
        // below.
        const int64_t value = score->get<int64_t>();
        if (!IsValidName(text) || value < 0 || value > kMaxScore) continue;
        rows.push_back(Row{text, static_cast<int>(value)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
    return rows;
}

std::string BoardJson(const std::vector<Row>& rows) {
    nlohmann::json list = nlohmann::json::array();
    for (const Row& r : rows) list.push_back({{"name", r.playerName}, {"score", r.score}});
    // dump throws on text that is not UTF-8, so names should have passed IsValidName first.
    return nlohmann::json{{"scores", std::move(list)}}.dump();
}

} // namespace engine::board
