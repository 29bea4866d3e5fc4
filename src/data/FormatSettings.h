#pragma once
// The user's number settings as the engine needs them. The program builds one
// from the user's locale at start; tests pin French settings.
#include <string>

namespace filbrac::data {

struct FormatSettings {
    char decimalSeparator = ',';       // ASCII only: ',' or '.'
    std::string thousandSeparator = "\u202f"; // UTF-8; empty for none
    std::string currencySymbol = "\u20ac";    // UTF-8
    // Position of the symbol for positive amounts: 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €".
    int currencyFormat = 3;
    // Negative amounts, as the first sixteen Windows negative-currency patterns
    // (0 "(€1)", 1 "-€1", 5 "-1€", 8 "-1 €", ...).
    int negCurrencyFormat = 8;
    int currencyDecimals = 2;

    static FormatSettings french();  // fr_FR: ',', narrow no-break space, "1 €"/"-1 €", 2
    static FormatSettings english(); // en_US-like: '.', ',', "€1"/"-€1", 2
};

// The settings every conversion uses; set once at start (and by tests).
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);

} // namespace filbrac::data
