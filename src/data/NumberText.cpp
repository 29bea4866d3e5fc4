/*
 * Turns doubles into decimal text and back, for screen fields, currency amounts and data files.
 * The text writers deal with NaN and infinity first, then reduce the magnitude to a Decimal, a
 * digit string with a power of ten, and build the integer and fraction parts from it, so the sign
 * is handled apart. The two parsers scan the text by hand, rebuild it as plain ASCII and pass it
 * to readDecimal with its bare digits and size, which settle whether an out-of-range result is an
 * overflow or an underflow. Nothing is kept between calls.
 */
#include "NumberText.h"

#include "FormatSettings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace filbrac::data {

namespace {

// A finite non-negative value as 0.digits x 10^exponent; digits has no trailing
// zeros and is empty for zero.
struct Decimal {
    std::string digits;
    // The number of digits before the decimal point, negative when zeros follow the point: 12.5 is
    // "125" with exponent 2, 0.05 is "5" with exponent -1.
    int exponent = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The magnitude's digits correctly rounded to `significant` digits.
Decimal decimalDigits(double magnitude, int significant)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    char buf[64];
    // The precision counts the digits after the point, hence significant - 1. At most 18 digits
    // are asked for here, which with point and exponent stay far below 64 characters.
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude,
                                   std::chars_format::scientific, significant - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (isDigit(c))
            d.digits += c;
    // The text has one digit before its point, a Decimal has none, so the exponent goes up by one:
    // 12.5 comes as 1.25e+01 and becomes 0.125 x 10^2.
    d.exponent = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps the first `keep` digits, rounding halves away from zero.
void roundHalfAway(Decimal& d, int keep)
{
    // Nothing to cut: places past the stored digits are zeros already.
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // The first digit lies at least two places below the last kept one, so the value cannot round
    // up to it: 0.0006 at two decimals has exponent -3 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // The carry runs left through the nines. 9.996 at two decimals keeps "999", which turns
        // into "000"; no digit is left to raise, so a 1 goes in front and the exponent grows from
        // 1 to 2, giving 10.00. With keep 0 the loop is skipped and 0.006 becomes 0.01 the same
        // way.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// The 18-digit expansion rounded to `decimals` places (and at most `maxSignificant`
// digits), halves away from zero.
Decimal roundedFromEighteenDigits(double magnitude, int decimals, int maxSignificant)
{
    // Eighteen digits still show on which side of a half the stored double lies: 2.675 is held as
    // 2.67499999999999982 and goes down, while 0.125 is exact and goes up.
    Decimal d = decimalDigits(magnitude, 18);
    if (!d.digits.empty())
        roundHalfAway(d, std::min(maxSignificant, d.exponent + decimals));
    return d;
}

std::string integerPart(const Decimal& d)
{
    if (d.digits.empty() || d.exponent <= 0)
        return "0";
    std::string s = d.digits.substr(0, static_cast<std::size_t>(std::min<int>(d.exponent, static_cast<int>(d.digits.size()))));
    // Trailing zeros were stripped from the digits and are put back here: 1e20 is "1" with
    // exponent 21, so 20 zeros follow.
    s.append(static_cast<std::size_t>(std::max(0, d.exponent - static_cast<int>(d.digits.size()))), '0');
    return s;
}

// Exactly `decimals` fraction digits (padded with zeros).
std::string fractionPart(const Decimal& d, int decimals)
{
    std::string s;
    for (int i = 0; i < decimals; ++i) {
        const int index = d.exponent + i; // digit index of the 10^-(i+1) place
        // Places outside the stored digits are zeros on both sides: 0.05 has exponent -1, so its
        // first place has index -1 and gives '0', the second has index 0 and gives '5'.
        s += (index >= 0 && index < static_cast<int>(d.digits.size()))
            ? d.digits[static_cast<std::size_t>(index)] : '0';
    }
    return s;
}

// The fraction digits that are present, without trailing zeros.
std::string significantFraction(const Decimal& d)
{
    // Digits left after the integer part: 12.5 has 3 - 2 = 1, and 0.05 has 1 + 1 = 2, which counts
    // the zero after the point. A whole number gives zero or less.
    const int count = static_cast<int>(d.digits.size()) - d.exponent;
    return count > 0 ? fractionPart(d, count) : std::string();
}

std::string nonFinite(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Groups an integer text by three from the right.
std::string grouped(const std::string& digits, const std::string& separator)
{
    if (separator.empty())
        return digits;
    std::string s;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes in where a multiple of three digits remains, but not at the front:
        // "1234" gets one before the 2, "123" gets none.
        if (i > 0 && (n - i) % 3 == 0)
            s += separator;
        s += digits[i];
    }
    return s;
}

// True when 0.digits x 10^magnitude (digits without leading zeros) does not go
// past 1.79769313486232E308, the 15-digit text of the largest double: such an
// overflow reads as the largest double, so that every written text reads back.
bool withinLargestText(std::string digits, long magnitude)
{
    // The largest double is 0.1797... x 10^309, so a larger magnitude is past it whatever its
    // digits.
    if (magnitude != 309)
        return false;
    // Both digit strings stand behind the same decimal point, so comparing them as text compares
    // the values. Trailing zeros must go first, as a longer text would otherwise sort after its
    // equal.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return digits <= "179769313486232";
}

// Reads a rebuilt ASCII decimal text whose value is 0.digits x 10^magnitude:
// nullopt when it overflows, zero when it underflows.
std::optional<double> readDecimal(const std::string& text, const std::string& digits, long magnitude)
{
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow with the same code and leaves value unchanged;
        // the magnitude tells them apart.
        if (magnitude <= 0)
            return 0.0;
        if (withinLargestText(digits, magnitude))
            return std::numeric_limits<double>::max();
        return std::nullopt;
    }
    if (res.ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

std::string formatGeneral(double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = decimalDigits(std::fabs(value), 15);
    if (d.digits.empty())
        return "0";
    std::string s = value < 0 ? "-" : "";
    // Exponents here are those of 0.digits: 0.0001 has -3 and stays plain, 1e15 has 16 and takes
    // the E form.
    if (d.exponent >= -3 && d.exponent <= 15) {
        s += integerPart(d);
        const std::string fraction = significantFraction(d);
        if (!fraction.empty())
            s += decimalSeparator + fraction;
    } else {
        s += d.digits[0];
        if (d.digits.size() > 1)
            s += decimalSeparator + d.digits.substr(1);
        s += 'E';
        // One digit now stands before the separator, so the exponent drops by one: 0.15 x 10^21 is
        // written as 1.5 with E20.
        s += std::to_string(d.exponent - 1);
    }
    return s;
}

std::optional<double> parseFieldNumber(std::string_view text, char decimalSeparator)
{
    constexpr long maxExponent = 1024;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t intStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const std::string_view intDigits = text.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < n && text[i] == decimalSeparator) {
        const std::size_t fracStart = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        fracDigits = text.substr(fracStart, i - fracStart);
    }
    // Refuses an empty text, a lone sign and a lone separator.
    if (intDigits.empty() && fracDigits.empty())
        return std::nullopt;
    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        // An E without digits refuses the whole text, whereas parsePacketNumber takes it as
        // exponent 0.
        if (i >= n || !isDigit(text[i]))
            return std::nullopt;
        while (i < n && isDigit(text[i])) {
            // Capping at every digit keeps a very long exponent from overflowing the long.
            exponent = std::min(maxExponent, exponent * 10 + (text[i] - '0'));
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;

    // from_chars wants a '.' and accepts no leading plus, so the text is rebuilt without its sign:
    // "5," becomes "5.0e0" and ",5" becomes "0.5e0".
    std::string rebuilt = intDigits.empty() ? std::string("0") : std::string(intDigits);
    rebuilt += '.';
    rebuilt += fracDigits.empty() ? std::string_view("0") : fracDigits;
    rebuilt += 'e';
    rebuilt += std::to_string(exponent);

    // The value is 0.significant x 10^magnitude.
    std::string significant;
    // Leading zeros are dropped and the point moved in front of the first other digit: "12,5"
    // gives "125" and 2, ",05" gives "5" and -1.
    long magnitude = exponent;
    const std::size_t firstInt = intDigits.find_first_not_of('0');
    if (firstInt != std::string_view::npos) {
        significant = std::string(intDigits.substr(firstInt)) + std::string(fracDigits);
        magnitude += static_cast<long>(intDigits.size() - firstInt);
    } else if (const std::size_t firstFrac = fracDigits.find_first_not_of('0');
               firstFrac != std::string_view::npos) {
        significant = std::string(fracDigits.substr(firstFrac));
        magnitude -= static_cast<long>(firstFrac);
    }
    const auto value = readDecimal(rebuilt, significant, magnitude);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

std::string formatFixed(double value, int decimals, char decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Past 15 digits the places turn to zeros: 1234567890123456 at two decimals keeps
    // "123456789012346" and is written 1234567890123460.00.
    const Decimal d = roundedFromEighteenDigits(std::fabs(value), decimals, 15);
    std::string s = (value < 0 && !d.digits.empty()) ? "-" : "";
    s += integerPart(d);
    if (decimals > 0)
        s += decimalSeparator + fractionPart(d, decimals);
    return s;
}

std::string formatCurrency(double value, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const int decimals = settings.currencyDecimals;
    const Decimal d = roundedFromEighteenDigits(std::fabs(value), decimals, 15);
    std::string n = grouped(integerPart(d), settings.thousandSeparator);
    if (decimals > 0)
        n += settings.decimalSeparator + fractionPart(d, decimals);
    const std::string& c = settings.currencySymbol;
    // An amount that rounds to zero takes the positive pattern, so -0.001 at two decimals shows
    // neither minus nor brackets.
    if (value >= 0 || d.digits.empty()) {
        switch (settings.currencyFormat) {
        case 0: return c + n;
        case 1: return n + c;
        case 2: return c + " " + n;
        default: return n + " " + c;
        }
    }
    switch (settings.negCurrencyFormat) {
    case 0: return "(" + c + n + ")";
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "-" + n + " " + c; // 8
    }
}

std::optional<std::int64_t> currencyAmount(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The product is rounded to a double first, exactly as the FPU does it.
    const double scaled = std::nearbyint(value * 10000.0);
    // A double holds 2^63 exactly but not 2^63 - 1, so the upper bound is excluded; -2^63 itself
    // fits an int64 and is let through.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (scaled >= limit || scaled < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

std::string formatHashZeroPointZeroZero(double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // The cap equals the expansion's own 18 digits, so large amounts keep digits that formatFixed
    // would turn to zeros.
    const Decimal d = roundedFromEighteenDigits(std::fabs(value), 2, 18);
    std::string s = (value < 0 && !d.digits.empty()) ? "-" : "";
    return s + integerPart(d) + decimalSeparator + fractionPart(d, 2);
}

std::string formatPacketNumber(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-1e+511" : "1e+511"; // reads back as the same infinity
    // Sixteen digits do not tell all neighbouring doubles apart: the sum 0.1 + 0.2 is written as
    // 0.3 and reads back as the double nearest 0.3.
    const Decimal d = decimalDigits(std::fabs(value), 16);
    if (d.digits.empty())
        return "0";
    std::string s = value < 0 ? "-" : "";
    const int exponent = d.exponent - 1; // of the form d.ddd x 10^exponent
    if (exponent >= -4 && exponent < 16) {
        s += integerPart(d);
        const std::string fraction = significantFraction(d);
        if (!fraction.empty())
            s += '.' + fraction;
    } else {
        s += d.digits[0];
        if (d.digits.size() > 1)
            s += '.' + d.digits.substr(1);
        s += exponent < 0 ? "e-" : "e+";
        std::string digits = std::to_string(std::abs(exponent));
        // Pads the exponent to three digits: 1e-5 ends in "e-005".
        s += std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
    }
    return s;
}

std::optional<double> parsePacketNumber(std::string_view text)
{
    // Digits past the eighteenth are cut, not rounded.
    constexpr int maxSignificant = 18;
    constexpr long maxExponent = 511;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string significant;
    long scale = 0; // value = significant x 10^scale
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < n; ++i) {
        const char c = text[i];
        // A second point is no digit and ends the number: "1.2.3" reads as 1.2.
        if (c == '.' && !sawPoint) {
            sawPoint = true;
            continue;
        }
        if (!isDigit(c))
            break;
        sawDigit = true;
        // Leading zeros are not stored, but those after the point still lower the scale: "0.05"
        // ends as "5" with scale -2.
        if (significant.empty() && c == '0') {
            if (sawPoint)
                --scale;
        } else if (static_cast<int>(significant.size()) < maxSignificant) {
            significant += c;
            if (sawPoint)
                --scale;
        } else if (!sawPoint) {
            ++scale; // an ignored integer digit still counts for the size
        }
    }
    if (!sawDigit)
        return std::nullopt;
    long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        for (; i < n && isDigit(text[i]); ++i)
            exponent = std::min(maxExponent, exponent * 10 + (text[i] - '0'));
        if (negativeExponent)
            exponent = -exponent;
    }
    // With zeros alone there is no digit to rebuild a text from; the sign is kept on the zero.
    if (significant.empty())
        return negative ? -0.0 : 0.0;
    const long total = scale + exponent;
    const std::string rebuilt = significant + 'e' + std::to_string(total);
    // The scale counts from the end of the digits, the magnitude from their front: "2.5e3" gives
    // "25" with total 2 and magnitude 4, that is 0.25 x 10^4. An overflow comes back empty and
    // becomes an infinity.
    const double value = readDecimal(rebuilt, significant, static_cast<long>(significant.size()) + total)
                             .value_or(std::numeric_limits<double>::infinity());
    return negative ? -value : value;
}

} // namespace filbrac::data
