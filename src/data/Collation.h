#pragma once
// The user's locale's case-sensitive linguistic comparison of stored
// (Windows-1252) texts, punctuation compared as characters.
#include <string>
#include <string_view>

namespace filbrac {

// Sort key of an ANSI text: comparing two keys bytewise (std::string <)
// orders the texts as the collator does; equal keys mean equal texts.
std::string collationKey(std::string_view ansi);
// <0, 0, >0 as a compares to b under the collator.
int collateAnsi(std::string_view a, std::string_view b);
// Chooses the collator's locale (ICU name, e.g. "fr_FR"); default: the process locale.
void setCollationLocale(const std::string& icuLocale);

} // namespace filbrac
