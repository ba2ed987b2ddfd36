/*
 * Pins down the text rules of a score board: which names and scores are accepted, how a score form
 * is encoded and decoded, how a JSON answer becomes sorted rows, and which server addresses may be
 * used. The tests pass strings to plain functions and compare the results, so they share no state
 * and can run in any order. Tables of cases set the last accepted value beside the first refused
 * one, and the failing input is streamed into the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/BoardProtocol.h"
#include "engine/platform/Leaderboard.h"

using namespace engine::board;

namespace engine::board {
// Rows read as text in a failure.
inline void PrintTo(const Row& r, std::ostream* os) { *os << '{' << r.playerName << ", " << r.score << '}'; }
} // namespace engine::board

namespace {

// Repeats whole strings, not bytes, so a two-byte character repeated 18 times gives 36 bytes but
// still 18 characters.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(BoardProtocolTest, NamesAreOneToEighteenCodePointsOfPrintableUtf8) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"A", true},
        {Repeat("x", 18), true},
        {Repeat("x", 19), false},
        {Repeat("\xC3\xAB", 18), true},          // 18 x "ë": 36 bytes, still 18 characters
        {Repeat("\xC3\xAB", 19), false},
        {Repeat("\xF0\x9F\x9A\x80", 18), true},  // four-byte characters
        {"", false},
        {"tab\there", false},
        {"new\nline", false},
        {"del\x7F", false},
        {"c1\xC2\x85", false},                   // NEL, a C1 control
        {"cut\xC3", false},                      // a character cut short
        {"\xC0\xAF", false},                     // an overlong '/'
        {"\xED\xA0\x80", false},                 // a lone surrogate
        {"&=/%\"'<b>x</b>", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidName(c.name), c.valid) << c.name;
}

TEST(BoardProtocolTest, ScoresAreDecimalFromZeroToTheIntLimit) {
    EXPECT_EQ(ParseScore("0"), 0);
    EXPECT_EQ(ParseScore("2147483647"), 2147483647);
    // Parsing is all or nothing: one past the limit, a sign, a space or an exponent gives nullopt,
    // not a clamped or partial number.
    for (const char* bad : {"", "-1", "2147483648", "99999999999", "1e3", " 5", "5 ", "+5", "0x10"})
        EXPECT_EQ(ParseScore(bad), std::nullopt) << bad;
}

TEST(BoardProtocolTest, AFormFieldCannotAddOrChangeAnother) {
    // The name holds form separators and a literal %25. If its percent sign went out unescaped,
    // decoding would turn %25 into a bare % and the round trip would fail.
    const std::string name = "a&score=999&b=%25 \"<i>\xC3\xAB";
    const std::string form = ScoreForm(name, 7);
    EXPECT_EQ(form.find('&'), form.rfind('&')) << "one separator only: " << form;
    // Skips the five characters before the value and stops at the only separator, which leaves
    // just the encoded name.
    const std::string encoded = form.substr(5, form.find('&') - 5);
    EXPECT_EQ(FormDecode(encoded), name);
    EXPECT_EQ(form.substr(form.find('&')), "&score=7");
    EXPECT_EQ(FormDecode("%4"), std::nullopt);
    EXPECT_EQ(FormDecode("%zz"), std::nullopt);
    EXPECT_EQ(FormDecode("a+b"), "a b");
}

TEST(BoardProtocolTest, ABoardAnswerGivesItsGoodRowsBestFirstAndAtMostAHundred) {
    // Unparsable text, a wrong top-level type and a scores field that is no array each give an
    // empty list.
    EXPECT_TRUE(ParseBoard("not json").empty());
    EXPECT_TRUE(ParseBoard("[1,2]").empty());
    EXPECT_TRUE(ParseBoard(R"({"scores": 5})").empty());

    // Of nine entries three survive. A bare number, an empty or absent name, and a negative,
    // fractional or too large score each cost only their own entry. Low and tie both have 3 and
    // keep the order of the answer.
    const std::vector<Row> rows = ParseBoard(R"({"scores": [
        {"name": "low", "score": 3}, 17, {"name": "", "score": 9}, {"name": "neg", "score": -1},
        {"name": "float", "score": 1.5}, {"score": 4}, {"name": "big", "score": 2147483648},
        {"name": "high", "score": 50}, {"name": "tie", "score": 3}]})");
    EXPECT_EQ(rows, (std::vector<Row>{{"high", 50}, {"low", 3}, {"tie", 3}}));

    std::string many = R"({"scores": [)";
    // Scores rise with i, which tells a cut made before sorting from one made after: cutting first
    // keeps p0 to p99, while sorting first would put p9999 in front.
    for (int i = 0; i < 10000; ++i) many += (i ? "," : "") + std::string(R"({"name": "p)") + std::to_string(i) +
                                            R"(", "score": )" + std::to_string(i) + "}";
    many += "]}";
    const std::vector<Row> taken = ParseBoard(many);
    ASSERT_EQ(taken.size(), kMaxRows);
    EXPECT_EQ(taken.front(), (Row{"p99", 99})) << "the first hundred rows of the answer, sorted";
    // Rows written out and read back must all survive, so the second text is as long as the first.
    EXPECT_EQ(BoardJson(taken).size(), BoardJson(ParseBoard(BoardJson(taken))).size());
}

TEST(BoardProtocolTest, OnlyHttpsOrLoopbackHttpAddressesAreAccepted) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://board.example.org", true},  {"https://board.example.org:8443/api", true},
        {"http://127.0.0.1:8080", true},      {"http://localhost:9000/base", true},
        {"http://[::1]:9000", true},          {"http://board.example.org", false},
        {"ftp://127.0.0.1", false},           {"board.example.org", false},
        {"https://", false},                  {"https://user:pw@board.example.org", false},
        {"https://board.example.org/?x=1", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(engine::BoardSettings::IsAcceptableUrl(c.url, why), c.ok) << c.url << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
        }
    }
}

} // namespace
