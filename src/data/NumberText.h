#pragma once
// Conversions between numbers and texts, as fields, grids and files use them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filbrac {
struct FormatSettings;

// General notation, at most 15 significant digits (2 -> "2", 1.5 -> "1,5",
// 0.00001 -> "1E-5", 1.5e20 -> "1,5E20"); NaN/inf as "NAN"/"INF"/"-INF".
std::string formatGeneral(double value, char decimalSeparator);
// Strict field input: blanks, sign, digits, separator, digits, exponent, blanks.
// nullopt when the text is not such a number. Blank-free empty text is not handled
// here (callers treat "" as null).
std::optional<double> parseFieldNumber(std::string_view text, char decimalSeparator);
// Fixed notation with `decimals` digits, no thousands separator (currency edit text).
std::string formatFixed(double value, int decimals, char decimalSeparator);
// The locale's currency format (currency display text), e.g. "12,50 €".
std::string formatCurrency(double value, const FormatSettings& settings);
// Value * 10000 rounded to nearest, ties to even.
std::int64_t currencyAmount(double value);
// "#0.00": rounded from 18 significant digits, halves away from zero; no thousands separator.
std::string formatHashZeroPointZeroZero(double value, char decimalSeparator);

// Data-file numbers: "." and at most 16 significant digits.
std::string formatPacketNumber(double value);
// Data-file number reading: blanks, sign, digits with one ".", exponent; stops at
// the first other character; 18 significant digits, |exponent| <= 511.
// nullopt when no digit comes before the first letter (the value is null).
std::optional<double> parsePacketNumber(std::string_view text);

} // namespace filbrac
