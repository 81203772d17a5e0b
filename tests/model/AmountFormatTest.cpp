#include "model/AmountFormat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(AmountFormatTest, Amounts) {
    const std::pair<double, const char*> cases[] = {
        {1234.5678, "1,234.568"},
        {1000000, "1,000,000"},
        {0.0004, "0"},
        {0, "0"},
        {1234.5, "1,234.5"},
        {0.125, "0.125"},
        {2500, "2,500"},
        {-1234.5, "-1,234.5"},
        {0.0005, "0.001"},
        {-0.0005, "-0.001"},
        {999.9996, "1,000"},
        {-0.0001, "0"},
        {123, "123"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "∞"},
        {-std::numeric_limits<double>::infinity(), "-∞"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatAmount(value), QString::fromUtf8(text)) << value;
}

TEST(AmountFormatTest, ShortestDecimalWithAPoint) {
    const std::pair<double, const char*> cases[] = {
        {1500, "1500.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-20, "-20.0"},
        {-12.5, "-12.5"},
        {0, "0.0"},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatDecimal(value), QString::fromUtf8(text)) << value;
}
