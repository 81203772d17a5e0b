/*
 * Runs tables of values through formatAmount, formatPrice, formatDecimal and takesPlural and
 * compares the results with literal texts. The first two and the plural rule take a NumberStyle,
 * so each of their rows is checked once in French and once in English, while formatDecimal has a
 * single form with a point. Amounts are rounded to three decimals at most and drop trailing zeros.
 */
#include "model/AmountFormat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

// An amount as a French reader and an English reader write it ("\u202f": a narrow no-break space).
TEST(AmountFormatTest, AmountsInEachWindowsStyle) {
    struct Case {
        double value;
        const char* french;
        const char* english;
    };
    // Rounding comes before the sign and the grouping: -0.0001 becomes a plain "0" with no minus,
    // and 999.9996 carries to 1000 and so gains a separator. A half in the fourth decimal goes
    // away from zero, 0.0005 to 0.001 and -0.0005 to -0.001.
    const Case cases[] = {
        {1234.5678, "1\u202f234,568", "1,234.568"},
        {1000000, "1\u202f000\u202f000", "1,000,000"},
        {1205.8, "1\u202f205,8", "1,205.8"},
        {18788.4, "18\u202f788,4", "18,788.4"},
        {0.0004, "0", "0"},
        {0, "0", "0"},
        {0.125, "0,125", "0.125"},
        {2500, "2\u202f500", "2,500"},
        {-1234.5, "-1\u202f234,5", "-1,234.5"},
        {-123456.5, "-123\u202f456,5", "-123,456.5"},
        {0.0005, "0,001", "0.001"},
        {-0.0005, "-0,001", "-0.001"},
        {999.9996, "1\u202f000", "1,000"},
        {-0.0001, "0", "0"},
        {123, "123", "123"},
        {1e20, "100\u202f000\u202f000\u202f000\u202f000\u202f000\u202f000", "100,000,000,000,000,000,000"},
        {std::nan(""), "NaN", "NaN"},
        {std::numeric_limits<double>::infinity(), "∞", "∞"},
        {-std::numeric_limits<double>::infinity(), "-∞", "-∞"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatAmount(c.value, NumberStyle::French), QString::fromUtf8(c.french)) << c.value;
        EXPECT_EQ(formatAmount(c.value, NumberStyle::English), QString::fromUtf8(c.english)) << c.value;
    }
}

// A price keeps its decimals, so a list tells a REAL price from a whole one.
TEST(AmountFormatTest, PricesInEachWindowsStyle) {
    struct Case {
        double value;
        const char* french;
        const char* english;
    };
    // Only the French form groups thousands: 123456.25 stays in one piece in English. In the
    // exponent form the decimal mark alone changes, 2.5e-7 giving "2,5e-07".
    const Case cases[] = {
        {1.35, "1,35", "1.35"},
        {1500, "1\u202f500,0", "1500.0"},
        {-20, "-20,0", "-20.0"},
        {123456.25, "123\u202f456,25", "123456.25"},
        {0, "0,0", "0.0"},
        {1e-7, "1e-07", "1e-07"},
        {2.5e-7, "2,5e-07", "2.5e-07"},
        {std::nan(""), "NaN", "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatPrice(c.value, NumberStyle::French), QString::fromUtf8(c.french)) << c.value;
        EXPECT_EQ(formatPrice(c.value, NumberStyle::English), QString::fromUtf8(c.english)) << c.value;
    }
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

// "0 ligne" in French, "0 lines" in English.
TEST(NumberStyleTest, PluralFromTwoInFrenchEveryCountButOneInEnglish) {
    const struct {
        long long count;
        bool french;
        bool english;
    } cases[] = {{0, false, true}, {1, false, false}, {2, true, true}, {1000, true, true}, {-1, false, true}};
    // The two rules part at 0 and at -1: singular in French, plural in English.
    for (const auto& c : cases) {
        EXPECT_EQ(takesPlural(c.count, NumberStyle::French), c.french) << c.count;
        EXPECT_EQ(takesPlural(c.count, NumberStyle::English), c.english) << c.count;
    }
}
