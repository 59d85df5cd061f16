// The overlay's latitude and longitude text for what a producer may send.
#include <gtest/gtest.h>

#include <limits>

#include "app/DegreesText.h"

TEST(DegreesText, InRangeWithSevenDecimalsElseShortAndMarked) {
    // The bound is inclusive, so exactly -180 against a limit of 180 still gets its seven
    // decimals. NaN must be marked as well, although it compares false with both bounds and so
    // slips through a plain greater-than test.
    const struct {
        double degrees;
        double limit;
        const char* text;
    } cases[] = {
        {47.1400003, 90, "47.1400003"},
        {-180, 180, "-180.0000000"},
        {1e38, 180, "1e+38 (out of range)"},
        {-95.5, 90, "-95.5 (out of range)"},
        {std::numeric_limits<double>::quiet_NaN(), 180, "nan (out of range)"},
        {std::numeric_limits<double>::infinity(), 90, "inf (out of range)"},
    };
    for (const auto& c : cases) EXPECT_EQ(DegreesText(c.degrees, c.limit), c.text) << c.degrees;
}
