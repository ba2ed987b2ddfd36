/*
 * Checks the exact strings TextFormat returns, through tables that pair an input with its expected
 * output, and the way Utf8 counts and shortens strings in place. No test needs a world, a screen
 * or a fixture, and none shares state with another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/TextFormat.h"
#include "engine/ui/Utf8.h"

using engine::TextFormat;
using engine::Utf8;

namespace {

// Seven significant digits are kept: 1234567 still fits, while 12345678 needs eight and becomes
// 1.234568e+07.
TEST(TextFormatTest, FloatsUseTheShortSinglePrecisionForm) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {7.f, "7"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {1.f / 3.f, "0.3333333"},
        {123456.7f, "123456.7"},
        {1234567.f, "1234567"},
        {12345678.f, "1.234568e+07"},
        {-0.5f, "-0.5"},
        {0.f, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormat::Float(c.value), c.expected) << c.expected;
}

// -0.04 rounds to zero and must lose its sign too, so "-0" is not shown. -12.25 is exact in
// binary, so it is a true tie and goes to the even digit 2.
TEST(TextFormatTest, OneDecimalRoundsHalvesToEvenAndDropsAZeroDecimal) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {73.5, "73.5"},
        {100.0, "100"},
        {73.46, "73.5"},
        {73.44, "73.4"},
        {0.25, "0.2"}, // exactly half: even
        {0.75, "0.8"},
        {2.5, "2.5"},
        {99.95, "100"},
        {0.04, "0"},
        {-0.04, "0"},
        {-12.25, "-12.2"},
        {static_cast<double>(73.45f), "73.4"}, // the float lies just below the half
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormat::OneDecimal(c.value), c.expected) << c.value;
}

// The match is case-sensitive and needs the parentheses; spaces around a removed mark stay, hence
// the two in "Big  Bug".
TEST(TextFormatTest, EveryCloneMarkIsRemoved) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Tank(Clone)", "Tank"},
        {"Ungoliant(Clone)(Clone)", "Ungoliant"},
        {"Big (Clone) Bug", "Big  Bug"},
        {"(Clone)", ""},
        {"Clone", "Clone"},
        {"(clone)", "(clone)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormat::RemoveClone(c.name), c.expected) << c.name;
}

TEST(TextFormatTest, Utf8CountsAndCutsWholeCodePoints) {
    EXPECT_EQ(Utf8::Length("Zoë ★🙂"), 6u);
    // Characters of one, two, three and four bytes: keeping 3 code points cuts at byte 6.
    std::string s = "aé€🙂";
    Utf8::Truncate(s, 3);
    EXPECT_EQ(s, "aé€");
    ASSERT_TRUE(Utf8::PopBack(s));
    EXPECT_EQ(s, "aé");
    // A stray continuation byte after plain text goes on its own.
    std::string broken = "a\x80";
    ASSERT_TRUE(Utf8::PopBack(broken));
    EXPECT_EQ(broken, "a");
}

} // namespace
