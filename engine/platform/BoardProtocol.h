#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::board {

// What the game's client and the board server agree on. Both sides check names and scores with
// these same functions, so a name one side accepts is never refused by the other.
//
//   GET  <base>/scores?limit=100  -> 200, {"scores": [{"name": "...", "score": 123}, ...]}, best first
//   POST <base>/scores            Authorization: Bearer <key>, body name=...&score=... (form encoded)
//                                 -> 201; 401 for a wrong key; 400 for a malformed name or score

constexpr size_t kMaxNameCodePoints = 18;
constexpr size_t kMaxRows = 100;
constexpr int64_t kMaxScore = 2147483647;

struct Row {
    std::string playerName;
    int score = 0;
    bool operator==(const Row&) const = default;
};

// Well-formed UTF-8 of 1 to 18 code points with no control characters (C0, DEL or C1).
bool IsValidName(std::string_view name);
// Decimal digits only, 0 to 2^31 - 1.
std::optional<int> ParseScore(std::string_view text);

// One value of an application/x-www-form-urlencoded body: everything but letters, digits and
// "-._~" is percent-encoded, so '&', '=' and '%' in a name cannot add or change a field.
std::string FormEncode(std::string_view value);
// The inverse; nullopt on a broken escape.
std::optional<std::string> FormDecode(std::string_view value);
// name=...&score=...
std::string ScoreForm(std::string_view name, int score);

// The board's answer as rows, best first (ties keep the server's order). Rows that are not an
// object with a valid name and score are skipped, and at most `maxRows` are taken, so a hostile or
// broken reply shows what it can and nothing more. A body that is not the board's JSON gives none.
std::vector<Row> ParseBoard(std::string_view body, size_t maxRows = kMaxRows);
std::string BoardJson(const std::vector<Row>& rows);

} // namespace engine::board
