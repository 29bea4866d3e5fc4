#pragma once
// The shopping list as plain UTF-8 text, the one form that is copied to the
// clipboard and shown as QR codes: a title line, one line per list row
// ("3 × Pommes — 2,50 €": the quantity as the printed list shows it, the
// product, the unit price in the currency format), then the total line as the
// total label shows it. Lines end with "\n", the last one without.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace filbrac::data {

class TClientDataSet;

inline constexpr std::string_view listTextTitle = "Ma liste de courses";
inline constexpr std::string_view listTextTotal = "Montant total : ";
// Between a line's product and its price: " — " (an em dash).
inline constexpr std::string_view listTextPriceMark = " \u2014 ";
// Between a quantity and its product: " × ".
inline constexpr std::string_view listTextQuantityMark = " \u00d7 ";

struct ListText {
    std::string text;
    int articles = 0;   // product lines
};

// The list's rows as bound widgets see them (a pending change included), in
// the list's order. A row without a product name (an untouched new row) has
// no line: nothing could read it back. Raises the line total's number error
// when a line total has no currency amount, as the total label does.
ListText shoppingListText(const TClientDataSet& tcourses);

// Splits the text form into parts of at most `capacity` bytes each, at whole
// lines: each part begins with the title followed by " (k/n)", then the next
// lines in order. A text that fits is its own one part. Raises an error when
// one line with a title cannot fit.
std::vector<std::string> splitListText(std::string_view text, std::size_t capacity);

} // namespace filbrac::data
