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
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{7, 5}, Case{1, 33}, Case{640, 360}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Texture t(c.width, c.height, colour);
        ASSERT_EQ(t.Pixels().size(), static_cast<size_t>(c.width) * c.height * 4);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (t.GetPixel(x, y) != colour) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    for (const Case c : {Case{0, 0}, Case{0, 4}, Case{-3, 2}}) {
        const Texture t(c.width, c.height, colour);
        EXPECT_TRUE(t.Pixels().empty());
    }
}

} // namespace
