/*
 * Checks a table of nine layer names against their numbers, and the bit masks built from them. The
 * fixture captures the log around each test, so a test can state exactly which lines a call
 * produced. Plain lookups answer unknown input with -1 or an empty name and log nothing, while a
 * mask built from an unknown name logs one line and leaves that bit out.
 */
#include "engine/core/Layers.h"

#include "engine/core/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ClearCaptured();
        Log::StartCapture();
    }
    void TearDown() override {
        Log::StopCapture();
        Log::ClearCaptured();
    }
};

TEST_F(LayersTest, TableNamesRoundTrip) {
    // The position in this list is the expected layer number: "Bug" at index 4 must give layer 4
    // and mask 16.
    const std::vector<std::string_view> names = {"Default", "Ground", "Obstacle", "Military",
                                                 "Bug",     "Pirate", "Marker",   "UI",     "Radar"};
    for (int layer = 0; layer < static_cast<int>(names.size()); ++layer) {
        SCOPED_TRACE(names[layer]);
        EXPECT_EQ(Layers::NameToLayer(names[layer]), layer);
        EXPECT_EQ(Layers::LayerToName(layer), names[layer]);
        EXPECT_EQ(Layers::Mask(names[layer]), uint32_t{1} << layer);
    }
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(LayersTest, UnknownNamesAndNumbers) {
    for (std::string_view name : {"", "ground", "Ground ", "Nope"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(Layers::NameToLayer(name), -1);
    }
    // 9 is the first number past the table, and 32 is the first with no bit in a 32-bit mask.
    for (int layer : {-1, 9, 31, 32, 1000}) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(Layers::LayerToName(layer), "");
    }
    // Looking a name up is not an error; only building a mask from it is.
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(LayersTest, UnknownNameGivesEmptyMaskAndOneLine) {
    EXPECT_EQ(Layers::Mask("Grund"), 0u);
    EXPECT_THAT(Log::Captured(), ElementsAre("engine: unknown layer \"Grund\""));
}

TEST_F(LayersTest, MaskOfSeveralNames) {
    EXPECT_EQ(Layers::Mask({"Ground", "Bug"}), (1u << 1) | (1u << 4));
    EXPECT_EQ(Layers::Mask({"Ground", "Obstacle", "Military", "Bug", "Pirate"}), 0b111110u);
    EXPECT_EQ(Layers::Mask({}), 0u);
    EXPECT_TRUE(Log::Captured().empty());

    // A misspelt name drops out of the mask alone, with its own line.
    EXPECT_EQ(Layers::Mask({"Ground", "Pirat", "Bug"}), (1u << 1) | (1u << 4));
    EXPECT_THAT(Log::Captured(), ElementsAre("engine: unknown layer \"Pirat\""));
}

} // namespace
} // namespace engine
