#pragma once
// Conversions between numbers and texts, as fields, grids and files use them.
// Locale texts are UTF-8; the decimal separator is one ASCII character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filbrac::data {
struct FormatSettings;

// General notation, at most 15 significant digits correctly rounded (2 -> "2",
// 1.5 -> "1,5", 0.0001 -> "0,0001", 0.00001 -> "1E-5", 1.5e20 -> "1,5E20",
// 1e15 -> "1E15"); -0 -> "0"; NaN/inf as "NAN"/"INF"/"-INF".
std::string formatGeneral(double value, char decimalSeparator);
// Strict field input: blanks (' '), sign, digits, separator, digits, exponent
// ("E"/"e", optional sign, at least one digit; above 1024 counts as 1024), blanks;
// a digit before or after the separator. Correctly rounded. nullopt when the text
// is not such a number or its value is too large for a double (texts up to
// "1,79769313486232E308", the largest double's own text, read as the largest
// double); too small values read as 0. Callers treat "" as null before calling.
std::optional<double> parseFieldNumber(std::string_view text, char decimalSeparator);
// Currency edit text: fixed notation with `decimals` digits, no thousands separator,
// no sign on a zero result; rounded like the "#0.00" total (18 digits, halves away
// from zero, at most 15 significant digits, the places past them written as zeros:
// 1e20 -> "100000000000000000000,00", which reads back as 1e20); NaN/inf as
// formatGeneral.
std::string formatFixed(double value, int decimals, char decimalSeparator);
// The locale's currency format (currency display text): the number as formatFixed,
// its integer digits grouped by three with settings.thousandSeparator, and the
// symbol placed by currencyFormat / negCurrencyFormat with a plain blank (0x20)
// where the pattern has one. French settings: 12.5 -> "12,50 €",
// 1234.5 -> "1 234,50 €" (U+202F between the groups), -1.5 -> "-1,50 €",
// 1e20 -> "100 000 000 000 000 000 000,00 €"; NaN/inf as formatGeneral.
std::string formatCurrency(double value, const FormatSettings& settings);
// Value * 10000 (a double product) rounded to nearest, ties to even; nullopt when
// that leaves the int64 range or the value is NaN or infinite (no amount exists).
std::optional<std::int64_t> currencyAmount(double value);
// "#0.00": rounded from 18 significant digits, halves away from zero; no thousands
// separator; "-" only when the rounded amount is not zero (0.125 -> "0,13",
// 2.675 -> "2,67", -0.004 -> "0,00").
std::string formatHashZeroPointZeroZero(double value, char decimalSeparator);

// Data-file numbers: "." and at most 16 significant digits, correctly rounded.
// Plain for 0.0001 <= |v| < 1e16 and 0 ("2.5", "0.3", "0.3333333333333333");
// otherwise "e", a sign and at least three digits ("1e-005", "1.5e+020").
// Infinities write "1e+511"/"-1e+511" (which read back as them), NaN "NAN" (null).
std::string formatPacketNumber(double value);
// Data-file number reading: blanks, sign, digits with one ".", exponent; stops at
// the first other character; 18 significant digits, |exponent| <= 511; overflow
// gives an infinity, except up to the largest double's texts; underflow gives 0.
// nullopt when no digit comes before the first letter (the value is null).
std::optional<double> parsePacketNumber(std::string_view text);

} // namespace filbrac::data
