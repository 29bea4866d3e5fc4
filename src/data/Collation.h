#pragma once
// The user's locale's case-sensitive linguistic comparison of stored
// (Windows-1252) texts, punctuation compared as characters.
#include <string>
#include <string_view>

namespace filbrac::data {

// Sort key of an ANSI text: comparing two keys bytewise (std::string <)
// orders the texts as the collator does; equal keys mean equal texts.
std::string collationKey(std::string_view ansi);
// <0, 0, >0 as a compares to b under the collator.
int collateAnsi(std::string_view a, std::string_view b);
// Chooses the collator's locale (ICU name, e.g. "fr_FR"). Default: the process's
// LC_COLLATE, else $LC_ALL, $LC_COLLATE or $LANG ("fr_FR.UTF-8" -> "fr_FR"; C -> root).
// Strength tertiary (lower case before upper at equal letters), punctuation and
// blanks non-ignorable.
void setCollationLocale(const std::string& icuLocale);
// The locale name the collator was opened with ("" for ICU's root order), so
// that a caller that changes it for a while can put it back.
std::string collationLocale();

} // namespace filbrac::data
