/*
 * Turns the shopping list's rows into one text and cuts such a text into numbered parts. The first
 * step reads each row once, adding up the totals while it writes the lines, and formats with the
 * current settings. The second works on the text alone: it takes off the title, packs whole lines
 * greedily, and repeats the packing while the part count it assumed for the title width does not
 * hold. Sizes are in bytes of UTF-8, not in characters.
 */
#include "ListText.h"

#include "ClientDataSet.h"
#include "Errors.h"
#include "FormatSettings.h"
#include "NumberText.h"

#include <optional>

namespace filbrac::data {

namespace {

const double* numberOf(const Value& value)
{
    // Null when the value holds no double, so callers leave that piece of the line out, or count
    // zero for a total.
    return std::get_if<double>(&value);
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // Text after the last newline is a line too, even when empty, so joining the lines with
        // newlines gives back the same text.
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

std::string partTitle(std::size_t number, std::size_t count)
{
    return std::string(listTextTitle) + " (" + std::to_string(number) + "/" + std::to_string(count) + ")";
}

// Greedy parts for a given part count (its titles' width depends on it).
std::vector<std::vector<std::string_view>> packLines(const std::vector<std::string_view>& body, std::size_t capacity,
                                                     std::size_t count)
{
    // Every title is at most as long as the last one.
    const std::size_t titleSize = partTitle(count, count).size();
    std::vector<std::vector<std::string_view>> parts;
    std::size_t used = 0;
    for (std::string_view line : body) {
        // Checked for each line before it is placed, so a line that opens a new part is known to
        // fit there with its title and newline.
        if (titleSize + 1 + line.size() > capacity)
            throw Error("Une ligne de la liste est trop longue pour un code QR : " + std::string(line));
        // With capacity 40 and count 2 the title takes 25 bytes; a 10-byte line brings the part to
        // 36, and a second would need 47, so it opens the next part.
        if (parts.empty() || used + 1 + line.size() > capacity) {
            parts.emplace_back();
            used = titleSize;
        }
        parts.back().push_back(line);
        used += 1 + line.size();
    }
    return parts;
}

} // namespace

ListText shoppingListText(const TClientDataSet& tcourses)
{
    const TField* product = tcourses.FindField("Produits");
    const TField* price = tcourses.FindField("Prix");
    const TField* quantity = tcourses.FindField("Qte");
    const TField* lineTotal = tcourses.FindField("Prix_Total");
    if (!product || !price || !quantity || !lineTotal)
        throw Error(tcourses.Name() + ": champs Produits, Prix, Qte ou Prix_Total absents");
    const FormatSettings& settings = formatSettings();

    ListText result;
    result.text = listTextTitle;
    __int128 sum = 0;
    // A table that is not open counts as having no rows: the text is then the title and a zero
    // total.
    const int rows = tcourses.Active() ? tcourses.displayRowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const Value total = tcourses.valueAt(row, *lineTotal);
        const double* totalNumber = numberOf(total);
        const std::optional<std::int64_t> amount = currencyAmount(totalNumber ? *totalNumber : 0.0);
        if (!amount)
            throw lineTotal->numberError(lineTotal->displayText(total));
        // Added before the name is looked at, so a row without a name still counts in the total
        // though it gets no line.
        sum += *amount;

        const Value name = tcourses.valueAt(row, *product);
        const std::string* nameText = std::get_if<std::string>(&name);
        if (!nameText || nameText->empty())
            continue;
        result.text += '\n';
        const Value quantityValue = tcourses.valueAt(row, *quantity);
        if (const double* q = numberOf(quantityValue)) {
            result.text += formatGeneral(*q, settings.decimalSeparator);
            result.text += listTextQuantityMark;
        }
        result.text += product->displayText(name);
        const Value priceValue = tcourses.valueAt(row, *price);
        if (const double* p = numberOf(priceValue)) {
            result.text += listTextPriceMark;
            result.text += formatCurrency(*p, settings);
        }
        ++result.articles;
    }
    result.text += '\n';
    result.text += listTextTotal;
    // Amounts are whole ten-thousandths: 25000 becomes 2.5 here.
    result.text += formatHashZeroPointZeroZero(double(std::int64_t(sum)) / 10000.0, settings.decimalSeparator);
    result.text += " \u20ac";
    return result;
}

std::vector<std::string> splitListText(std::string_view text, std::size_t capacity)
{
    if (text.size() <= capacity)
        return {std::string(text)};
    std::vector<std::string_view> body = linesOf(text);
    // Each part gets its own numbered title, so the plain one must not be packed as a line. A text
    // that begins otherwise keeps its first line.
    if (!body.empty() && body.front() == listTextTitle)
        body.erase(body.begin());
    // The titles widen with the count's digits: pack again until the count holds.
    std::size_t count = 2;
    std::vector<std::vector<std::string_view>> parts = packLines(body, capacity, count);
    // If a count of 2 gives 12 parts, titles grow from 25 to 27 bytes and the lines are packed
    // again for 12; should that give 13, once more for 13. Fewer parts than assumed are accepted
    // when the digits are as many, the titles being equally wide.
    while (parts.size() > count || std::to_string(parts.size()).size() != std::to_string(count).size()) {
        count = parts.size();
        parts = packLines(body, capacity, count);
    }
    count = parts.size();
    std::vector<std::string> result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string part = partTitle(i + 1, count);
        for (std::string_view line : parts[i]) {
            part += '\n';
            part += line;
        }
        result.push_back(std::move(part));
    }
    return result;
}

} // namespace filbrac::data
