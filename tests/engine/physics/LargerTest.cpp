#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/physics/CollisionShape.h"

using namespace engine::collision;

namespace {

uint64_t BitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The grid's reach is taken with this in place of std::max; any other bits (a zero's sign, which side's NaN
// wins) could move a shape's level bounds and so which cells a query visits.
TEST(LargerTest, GivesWhatStdMaxGivesBitForBit) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double negativeNan = -nan;
    const double values[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e-300, -1e-300, kInf, -kInf, nan, negativeNan};
    for (double a : values)
        for (double b : values)
            EXPECT_EQ(BitsOf(Larger(a, b)), BitsOf(std::max(a, b))) << "a " << a << ", b " << b;
}

} // namespace
