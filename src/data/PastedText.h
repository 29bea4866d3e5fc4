#pragma once
// Lines of text pasted into the shopping list ("3 pommes", "- [ ] Pâtes x2",
// the list's own text form) read as products of the catalogue with their
// quantities, and the matched lines added to the list as "Ajouter" adds a
// product.
#include "DataPacket.h"
#include "Errors.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace filbrac::data {

class TClientDataSet;

// A pasted text refused as a whole; its message says why. Nothing was added.
class PasteRefused : public Error {
public:
    using Error::Error;
};

// The limits of a pasted text: past them it is refused, not read.
inline constexpr std::size_t maxPastedBytes = 1024 * 1024;
inline constexpr std::size_t maxPastedLines = 1000;
// A number from this one up is not read as a quantity.
inline constexpr double maxPastedQuantity = 1e6;

// Every product of the products table, whatever category is current, found
// by name without regard to case, accents or runs of blanks (the French
// collator at primary strength). Of two products of the same name, the one
// whose category comes first in the categories' order is found.
class ProductCatalogue {
public:
    // The table's rows as they stand; an inactive table gives an empty catalogue.
    explicit ProductCatalogue(const TClientDataSet& tproduits);

    // The product's row (the products table's fields, in its order), or nullptr.
    const Row* find(std::u16string_view name) const;
    const std::vector<FieldDef>& fields() const { return m_fields; }

private:
    std::vector<FieldDef> m_fields;
    std::vector<Row> m_rows;
    std::unordered_map<std::string, std::size_t> m_byName;
};

struct PastedArticle {
    const Row* product = nullptr;      // a row of the catalogue
    std::optional<double> quantity;
};

struct PastedLines {
    std::vector<PastedArticle> articles;   // in the text's order
    std::vector<std::string> unmatched;    // the lines that named no product, as pasted (UTF-8)
};

// Reads each non-empty line of a UTF-8 text: bullets and check boxes dropped,
// the list text's own title and total lines skipped and its prices ignored, a
// quantity before or after the name (with or without "x" or "×", a decimal
// comma or point). Raises PasteRefused for a text that is not UTF-8, holds a
// control character other than tab, line feed and carriage return, is longer
// than maxPastedBytes or has more than maxPastedLines non-empty lines.
PastedLines readPastedText(std::string_view utf8, const ProductCatalogue& catalogue);

// Appends one posted list row per article, as "Ajouter" does: the product's
// fields copied by position into the list's leading fields, then the
// quantity. Nothing is written to a file. Returns how many rows were added.
// Raises an error, adding nothing, when the catalogue's fields are not the
// list's first ones by name.
int appendPastedArticles(TClientDataSet& tcourses, const ProductCatalogue& catalogue,
                         const std::vector<PastedArticle>& articles);

} // namespace filbrac::data
