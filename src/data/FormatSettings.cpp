/*
 * Keeps one process-wide settings value, French until it is replaced; the getter returns a
 * reference to it, so a later set shows through references already taken.
 */
#include "FormatSettings.h"

namespace filbrac::data {

namespace {
FormatSettings& current()
{
    static FormatSettings settings = FormatSettings::french();
    return settings;
}
} // namespace

FormatSettings FormatSettings::french()
{
    // The struct's own defaults are the French values, so changing a default changes this.
    return FormatSettings{};
}

FormatSettings FormatSettings::english()
{
    FormatSettings s;
    s.decimalSeparator = '.';
    s.thousandSeparator = ",";
    s.currencyFormat = 0;
    s.negCurrencyFormat = 1;
    return s;
}

const FormatSettings& formatSettings() { return current(); }
void setFormatSettings(const FormatSettings& settings) { current() = settings; }

} // namespace filbrac::data
