#pragma once
// Field names match whatever the case of their ASCII letters, as a packet's
// field definitions and the program's field objects may spell them apart.
#include <algorithm>
#include <string_view>

namespace filbrac::data {

inline bool sameFieldName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace filbrac::data
