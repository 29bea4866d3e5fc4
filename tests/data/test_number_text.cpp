/*
 * Checks the conversions between doubles and text, and from doubles to whole currency amounts,
 * mostly with tables of a value and its exact expected result. Three families are covered: general
 * and fixed text with a chosen decimal separator and its strict reader, currency text driven by
 * FormatSettings, and packet text with a point and its lenient reader. They differ in how many
 * digits they keep, when they switch to scientific notation and what they refuse, so an
 * expectation from one does not hold for another. Several tests chain a writer and its reader to
 * prove that text survives a round trip.
 */
#include "FormatSettings.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace filbrac::data;

namespace {

struct TextCase {
    double value;
    const char* text;
};

// Rounding to 15 significant digits comes before the choice of notation: 999999999999999.9 rounds
// up to 1E15 and is then written in scientific form, while 123456789012345 stays plain. At the
// small end 0.0001 is plain and 0.00001 is not. Leading zeros do not count as digits, trailing
// zeros are dropped, and negative zero loses its sign.
TEST(FormatGeneral, FifteenDigitsPlainOrScientific)
{
    const TextCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {2, "2"},
        {1.5, "1,5"},
        {-1.5, "-1,5"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-0.000012345, "-1,2345E-5"},
        {1.5e20, "1,5E20"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1,23456789012346E15"},
        {999999999999999.9, "1E15"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {0.00012345678901234567, "0,000123456789012346"},
        {1e-300, "1E-300"},
        {5e-324, "4,94065645841247E-324"},
        {1.7976931348623157e308, "1,79769313486232E308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGeneral(c.value, ','), c.text) << c.value;
    EXPECT_EQ(formatGeneral(1.5, '.'), "1.5");
    EXPECT_EQ(formatGeneral(std::numeric_limits<double>::quiet_NaN(), ','), "NAN");
    EXPECT_EQ(formatGeneral(-std::numeric_limits<double>::infinity(), ','), "-INF");
}

// An empty value means that the text is refused. The strict and the lenient reader's tests share
// this type.
struct ParseCase {
    const char* text;
    std::optional<double> value;
};

// Spaces around the number are dropped, but a tab is refused. At least one digit is needed, on
// either side of the separator, and an exponent must have digits of its own. The whole text must
// fit: 1E is refused here, where the packet reader takes it as 1. Overflow is refused, underflow
// gives zero.
TEST(ParseFieldNumber, StrictGrammarWithTheLocaleSeparator)
{
    const ParseCase cases[] = {
        {"1,5", 1.5},
        {"  -1,5  ", -1.5},
        {"+3", 3},
        {",5", 0.5},
        {"5,", 5},
        {"-,25", -0.25},
        {"1E3", 1000},
        {"1,5e-2", 0.015},
        {"2E+2", 200},
        {"007", 7},
        {"0,1", 0.1},
        {"0,3297", 0.3297},
        {"1,79769313486232E308", 1.7976931348623157e308}, // the largest double's text
        {"1,79769313486233E308", std::nullopt},
        {"1E1500", std::nullopt},      // counts as 1E1024: too large for a double
        {"1E-1500", 0.0},              // counts as 1E-1024: underflows to zero
        {"0,00000000001E1030", std::nullopt}, // 1E1013 overflows
        {"1.5", std::nullopt},
        {"1,5,", std::nullopt},
        {",", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"E5", std::nullopt},
        {"1E", std::nullopt},
        {"1E+", std::nullopt},
        {"1 5", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"1e5e5", std::nullopt},
        {"abc", std::nullopt},
        {"1\t", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"1,5 €", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFieldNumber(c.text, ','), c.value) << '"' << c.text << '"';

    EXPECT_EQ(parseFieldNumber("1.5", '.'), 1.5);
    EXPECT_EQ(parseFieldNumber("1,5", '.'), std::nullopt);
    // Negative zero compares equal to zero, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(*parseFieldNumber("-0", ',')));
}

TEST(ParseFieldNumber, ExponentAbove1024CountsAs1024)
{
    // The clamp shows only when the digits carry the scale back into range.
    const std::string tiny = "0," + std::string(1100, '0') + "1E1030";
    // With the exponent taken as written, 1030, the result would be 1e-71.
    EXPECT_EQ(parseFieldNumber(tiny, ','), 1e-77); // 1e-1101 x 1E1024
}

// The value itself may change, since digits past the fifteenth are lost; what must hold is that
// writing it again gives the same text. For 4.9e-324 the tolerance underflows to zero, so that
// value has to come back exactly.
TEST(ParseFieldNumber, ReadsBackGeneralTextAsValueRoundedToFifteenDigits)
{
    const double values[] = {0.1 + 0.2, 1.0 / 3, 1.5e20, 0.00001, 123456.789, -2.675,
                             1234567890123456789.0, 4.9e-324, 1.7976931348623157e308};
    for (double v : values) {
        const auto back = parseFieldNumber(formatGeneral(v, ','), ',');
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_EQ(formatGeneral(*back, ','), formatGeneral(v, ','));
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << v;
    }
    // 0.1 + 0.2 is 0.30000000000000004 as a double; its text is 0,3, which reads back as plain
    // 0.3.
    EXPECT_EQ(*parseFieldNumber(formatGeneral(0.1 + 0.2, ','), ','), 0.3);
}

// Halves round away from zero, judged on the double's real value: 0.125 is exact and gives 0,13,
// while 2.675 is stored slightly below the half and gives 2,67. The sign is dropped when nothing
// but zeros is left, as for -0.001. No thousand separators are written.
TEST(FormatFixed, CurrencyEditText)
{
    EXPECT_EQ(formatFixed(12.5, 2, ','), "12,50");
    EXPECT_EQ(formatFixed(1234567.891, 2, ','), "1234567,89");
    EXPECT_EQ(formatFixed(0.125, 2, ','), "0,13");
    EXPECT_EQ(formatFixed(2.675, 2, ','), "2,67");
    EXPECT_EQ(formatFixed(-0.001, 2, ','), "0,00");
    EXPECT_EQ(formatFixed(-2.5, 2, '.'), "-2.50");
    EXPECT_EQ(formatFixed(0.995, 2, ','), "0,99"); // 0.99499999999999999556
    EXPECT_EQ(formatFixed(9.999, 2, ','), "10,00");
    EXPECT_EQ(formatFixed(3, 0, ','), "3");
    EXPECT_EQ(formatFixed(0.0001, 4, ','), "0,0001");
}

// Past 15 digits the places are zeros, never a switch to scientific notation,
// and every such text reads back as the value rounded to 15 digits.
TEST(FormatFixed, LargeValuesStayInFixedNotation)
{
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double value;
        std::string text;
        double readBack;
    };
    // 123456789012345678901 keeps the digits 123456789012346 and gets six zeros;
    // 999999999999999999 carries into one more digit. The largest double has 309 digits before the
    // separator: 15 kept and 294 zeros.
    const Case cases[] = {
        {1e15, "1000000000000000,00", 1e15},
        {1e20, "100000000000000000000,00", 1e20},
        {-1e20, "-100000000000000000000,00", -1e20},
        {123456789012345678901.0, "123456789012346000000,00", 123456789012346000000.0},
        {999999999999999999.0, "1000000000000000000,00", 1e18},
        {1e300, "1" + std::string(300, '0') + ",00", 1e300},
        {largest, "179769313486232" + std::string(294, '0') + ",00", largest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFixed(c.value, 2, ','), c.text);
        // The last text is slightly above the largest double, because its fifteenth digit was
        // rounded up, yet it must read back as that double and not be refused.
        EXPECT_EQ(parseFieldNumber(c.text, ','), c.readBack);
    }
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 2, ','), "INF");
}

// The sign is decided after rounding, so -0.001 gives 0,00 without a minus. The French pattern
// puts the symbol last, after a space; the English one puts it first, behind the minus.
TEST(FormatCurrency, FrenchAndEnglishPatterns)
{
    const FormatSettings fr = FormatSettings::french();
    EXPECT_EQ(formatCurrency(12.5, fr), "12,50 \u20ac");
    EXPECT_EQ(formatCurrency(-12.5, fr), "-12,50 \u20ac");
    // The groups are separated by U+202F, which takes three bytes in UTF-8, so the separator
    // cannot be a single char.
    EXPECT_EQ(formatCurrency(1234567.5, fr), "1\u202f234\u202f567,50 \u20ac");
    EXPECT_EQ(formatCurrency(0, fr), "0,00 \u20ac");
    EXPECT_EQ(formatCurrency(-0.001, fr), "0,00 \u20ac");
    EXPECT_EQ(formatCurrency(123, fr), "123,00 \u20ac");
    EXPECT_EQ(formatCurrency(1000, fr), "1\u202f000,00 \u20ac");
    EXPECT_EQ(formatCurrency(1e20, fr), "100\u202f000\u202f000\u202f000\u202f000\u202f000\u202f000,00 \u20ac");
    EXPECT_EQ(formatCurrency(-1e20, fr), "-100\u202f000\u202f000\u202f000\u202f000\u202f000\u202f000,00 \u20ac");

    const FormatSettings en = FormatSettings::english();
    EXPECT_EQ(formatCurrency(1234.5, en), "\u20ac1,234.50");
    EXPECT_EQ(formatCurrency(-1234.5, en), "-\u20ac1,234.50");
}

// The position in each array is the format code being tested: code 5 gives -1.10$ and code 8 gives
// -1.10 $. Reordering an array changes what is expected of each code.
TEST(FormatCurrency, AllNegativePatterns)
{
    FormatSettings s;
    s.decimalSeparator = '.';
    s.thousandSeparator = "";
    s.currencySymbol = "$";
    const char* expected[] = {"($1.10)", "-$1.10", "$-1.10", "$1.10-", "(1.10$)", "-1.10$",
                              "1.10-$",  "1.10$-", "-1.10 $", "-$ 1.10", "1.10 $-", "$ 1.10-",
                              "$ -1.10", "1.10- $", "($ 1.10)", "(1.10 $)"};
    for (int f = 0; f < 16; ++f) {
        s.negCurrencyFormat = f;
        EXPECT_EQ(formatCurrency(-1.1, s), expected[f]) << f;
    }
    const char* positive[] = {"$1.10", "1.10$", "$ 1.10", "1.10 $"};
    for (int f = 0; f < 4; ++f) {
        s.currencyFormat = f;
        EXPECT_EQ(formatCurrency(1.1, s), positive[f]) << f;
    }
}

// The amount is the value times 10000, rounded to a whole number: 0.99 * 0.333 is 0.32967, so
// 3296.7 becomes 3297. A tie goes to the even neighbour, on the negative side as well. Whether
// there is a tie depends on the double product, not on the decimal text.
TEST(CurrencyAmount, TimesTenThousandTiesToEven)
{
    EXPECT_EQ(currencyAmount(0.1 * 3), 3000);
    EXPECT_EQ(currencyAmount(0.99 * 0.333), 3297);
    EXPECT_EQ(currencyAmount(2.1 * 1.5), 31500);
    EXPECT_EQ(currencyAmount(0.00005), 0);   // 0.5 -> 0
    EXPECT_EQ(currencyAmount(0.00025), 2);   // 2.5 -> 2
    EXPECT_EQ(currencyAmount(0.00035), 4);   // 3.5 -> 4
    EXPECT_EQ(currencyAmount(-0.00025), -2);
    EXPECT_EQ(currencyAmount(-0.00035), -4);
    EXPECT_EQ(currencyAmount(0.00015), 1);   // the double product is 1.4999999999999998
    EXPECT_EQ(currencyAmount(12.5), 125000);
    EXPECT_EQ(currencyAmount(-1.5), -15000);
}

TEST(CurrencyAmount, NoneOutsideTheSixtyFourBitRange)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    // 922337203685477 times 10000 is 9223372036854770000, just under 2^63. Doubles of that size
    // are 1024 apart, hence the tolerance below.
    for (double inside : {922337203685477.0, -922337203685477.0}) {
        const auto amount = currencyAmount(inside);
        ASSERT_TRUE(amount) << inside;
        EXPECT_NEAR(double(*amount), inside * 10000, 1024);
    }
    // 2^63 is one more than the largest 64-bit integer, so it must be refused. Its negative would
    // still fit, so the second value is pushed slightly further out.
    for (double outside : {twoTo63 / 10000, -twoTo63 / 10000 * (1 + 1e-15), 1e20, -1e20, 1e300,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(currencyAmount(outside), std::nullopt) << outside;
}

// Eighteen digits are kept, so 123456789012345678 shows the double really stored,
// 123456789012345680, where formatFixed would have zeros after the fifteenth digit. As there, a
// result of zero has no sign: -0.004 gives 0,00, but -0.005 gives -0,01.
TEST(FormatHashZeroPointZeroZero, EighteenDigitsHalvesAwayFromZero)
{
    const TextCase cases[] = {
        {0, "0,00"},
        {-0.0, "0,00"},
        {0.125, "0,13"},
        {2.675, "2,67"},
        {1234.5, "1234,50"},
        {-1.5, "-1,50"},
        {3.15, "3,15"},
        {0.3297, "0,33"},
        {0.005, "0,01"},
        {-0.005, "-0,01"},
        {-0.004, "0,00"},
        {0.995, "0,99"},
        {99.995, "100,00"}, // 99.9949999999999974 rounds at 18 digits to ...995
        {1e16, "10000000000000000,00"},
        {123456789012345678.0, "123456789012345680,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatHashZeroPointZeroZero(c.value, ','), c.text) << c.value;
    EXPECT_EQ(formatHashZeroPointZeroZero(2.5, '.'), "2.50");
}

// Plain notation ends one power of ten later than in the general text: 9999999999999998 is plain
// and 1e16 is not. The exponent has a sign and at least three digits, as in 1e-005. The sixteenth
// digit is still short enough to turn 0.1 + 0.2 into 0.3.
TEST(FormatPacketNumber, SixteenDigitsWithAPoint)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {2, "2"},
        {-2, "-2"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1, "0.1"},
        {9999999999999998.0, "9999999999999998"},
        {1e16, "1e+016"},
        {1.5e20, "1.5e+020"},
        {0.05, "0.05"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {-1.25e-7, "-1.25e-007"},
        {1e-300, "1e-300"},
        {1.7976931348623157e308, "1.797693134862316e+308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPacketNumber(c.value), c.text) << c.value;
}

TEST(PacketNumber, ReadsBackFifteenDigitValuesExactly)
{
    const double values[] = {0.1, 0.3, 2.5, 1.0 / 3, 0.1 + 0.2, 2.675, 0.00001, 1.5e20, 1e16,
                             123456789012345.0, 999999999999999e-20, 4.9e-324, 1e-310,
                             -7.25, 1.7976931348623157e308, 2.2250738585072014e-308};
    for (double v : values) {
        const std::string text = formatPacketNumber(v);
        const auto back = parsePacketNumber(text);
        ASSERT_TRUE(back.has_value()) << text;
        // A value of at most 15 digits comes back as the same double, so the
        // text written again is the same.
        const double fifteen = *parseFieldNumber(formatGeneral(v, '.'), '.');
        // Rounding the sample through the 15-digit text first gives a double that 16 digits can
        // hold without loss, so equality can be asked for here but not for the raw sample.
        EXPECT_EQ(*parsePacketNumber(formatPacketNumber(fifteen)), fifteen) << text;
        EXPECT_EQ(formatPacketNumber(*back), text);
    }
    const double inf = std::numeric_limits<double>::infinity();
    // The text written for an infinity must be one that the reader turns back into an infinity;
    // the word INF would not do, as the next test shows.
    EXPECT_EQ(parsePacketNumber(formatPacketNumber(inf)), inf);
    EXPECT_EQ(parsePacketNumber(formatPacketNumber(-inf)), -inf);
}

// The reader takes the longest start of the text that forms a number and ignores the rest: 2,5
// gives 2 and 1e+ gives 1. Only a text without any digit at that place gives no value. Leading
// zeros do not use up the 18 digits.
TEST(ParsePacketNumber, LenientReadingRule)
{
    const ParseCase cases[] = {
        {"2.5", 2.5},
        {"  -2.5", -2.5},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"1e-005", 0.00001},
        {"1E+020", 1e20},
        {"12abc", 12},
        {"1.2.3", 1.2},
        {"3 4", 3},
        {"1e", 1},
        {"1e+", 1},
        {"2,5", 2},
        {"0.30000000000000004", 0.1 + 0.2},
        {"0.3000000000000000000004", 0.3}, // the 18 digits used: 0.300000000000000000
        {"1234567890123456789", 1234567890123456780.0},
        {"0.0000000000000000000001234567890123456789", 1.23456789012345678e-22},
        {"1e600", std::numeric_limits<double>::infinity()}, // counts as 1e511
        {"1e-600", 0.0},
        {"1.797693134862316e+308", 1.7976931348623157e308},
        {"0.00001e-600", 0.0},
        {"12345678901234567890123", 1.23456789012345678e22}, // later digits only scale
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"e5", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"-.e1", std::nullopt},
        {"NAN", std::nullopt},
        {"INF", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePacketNumber(c.text), c.value) << '"' << c.text << '"';
    // The exponent counts as 511: 1e-301 x 1e511, not 1e299.
    EXPECT_EQ(parsePacketNumber("0." + std::string(300, '0') + "1e600"), 1e210);
}

} // namespace
