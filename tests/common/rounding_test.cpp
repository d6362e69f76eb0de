#include "common/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The stand-in for lround must agree with it, halves and the doubles just
// below a half included.
TEST(RoundToLong, AgreesWithLround) {
    const double below = std::nextafter(0.5, 0.0);
    for (double v : {0.0, -0.0, 0.4, 0.5, below, 1.5, 2.5, -0.5, -below, -1.5, -2.5, 7.49999, 7.5,
                     -7.5, 1e9 + 0.5, -1e9 - 0.5, 123456789.25, 65535.0 / 65536.0, 3.0 * 1.1})
        EXPECT_EQ(pm::roundToLong(v), std::lround(v)) << v;
}

} // namespace
