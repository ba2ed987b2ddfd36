/*
 * Checks that a texture made from a single colour behaves as if all its bytes had been written at
 * once, whatever is done to it first. One test compares bytes over many sizes; the other writes
 * to, copies and replaces filled textures.
 */
#include <gtest/gtest.h>

#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Sizes whose byte counts are not a power of two leave a tail that is shorter than what is filled.
TEST(TextureTest, AFilledTextureHoldsTheColourInEveryPixel) {
    struct Case {
        int width, height;
    };
    const glm::u8vec4 colour(12, 200, 7, 99);
    // For instance, 3 x 1 takes 12 bytes: a fill that doubles from 4 reaches 8 and then has only 4
    // left to write.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{7, 5}, Case{1, 33}, Case{640, 360}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Texture t(c.width, c.height, colour);
        EXPECT_EQ(t.GetPixel(c.width - 1, c.height - 1), colour);
        const std::vector<uint8_t>& bytes = t.Pixels();
        ASSERT_EQ(bytes.size(), static_cast<size_t>(c.width) * c.height * 4);
        int wrong = 0;
        for (size_t i = 0; i < bytes.size(); i += 4)
            if (glm::u8vec4(bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]) != colour) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    // A zero or negative side gives no pixels. Turned into an unsigned size, -3 would ask for a
    // huge buffer.
    for (const Case c : {Case{0, 0}, Case{0, 4}, Case{-3, 2}}) {
        const Texture t(c.width, c.height, colour);
        EXPECT_TRUE(t.Pixels().empty());
    }
}

// The fill is written out late; every way in to the pixels must see it, and copies must carry it.
TEST(TextureTest, AFillIsSeenThroughEveryWayInAndInCopies) {
    const glm::u8vec4 colour(1, 2, 3, 4), dot(9, 9, 9, 9);
    Texture painted(4, 3, colour);
    painted.SetPixel(1, 2, dot);
    EXPECT_EQ(painted.GetPixel(1, 2), dot);
    EXPECT_EQ(painted.GetPixel(0, 0), colour);
    EXPECT_EQ(painted.GetPixel(3, 2), colour);

    Texture edited(2, 2, colour);
    // Only the first red byte is replaced; 2, 3 and 4 must come from the fill, so it has to be
    // written before the edit.
    edited.MutablePixels()[0] = 77;
    EXPECT_EQ(edited.GetPixel(0, 0), glm::u8vec4(77, 2, 3, 4));
    EXPECT_EQ(edited.GetPixel(1, 1), colour);

    const Texture untouched(5, 5, colour);
    // Copied before anything has read the source's pixels.
    const Texture copied(untouched);
    EXPECT_EQ(copied.GetPixel(4, 4), colour);
    EXPECT_EQ(copied.Pixels().size(), 5u * 5u * 4u);
    Texture assigned(1, 1, dot);
    assigned = untouched;
    EXPECT_EQ(assigned.Width(), 5);
    EXPECT_EQ(assigned.GetPixel(2, 3), colour);
    EXPECT_EQ(assigned.Pixels(), copied.Pixels());

    Texture overwritten(3, 3, colour);
    // The old fill must not be written over the pixels that were just moved in.
    overwritten = Texture(2, 1, std::vector<uint8_t>(8, 50));
    EXPECT_EQ(overwritten.GetPixel(1, 0), glm::u8vec4(50, 50, 50, 50));
}

} // namespace
