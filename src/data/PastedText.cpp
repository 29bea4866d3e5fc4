/*
 * Turns pasted text into catalogue products with optional quantities, then into new records of a
 * list. The reading function first checks the whole text, then takes it line by line: blanks are
 * evened out, a bullet, check box and price are dropped, and what remains is looked up as a name
 * with or without a quantity beside it. Lookups go through a collation key, so case and accents
 * don't matter; a line that names no product is handed back as unmatched. The articles found point
 * into the catalogue's own rows, so the catalogue must outlive them and stay unchanged until they
 * have been appended.
 */
#include "PastedText.h"

#include "AnsiText.h"
#include "ClientDataSet.h"
#include "Collation.h"
#include "Errors.h"
#include "ListText.h"
#include "NumberText.h"
#include "PacketFormat.h"
#include "RowMerge.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace filbrac::data {

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// French, primary strength: "CRÈME FRAÎCHE", "creme fraiche" and "Crème
// fraîche" are one name, "Œufs" and "oeufs" too.
const UCollator* nameCollator()
{
    // Opened at the first call and kept for the whole run. If opening throws, the static stays
    // uninitialised and the next call tries again.
    static const std::unique_ptr<UCollator, CollatorCloser> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CollatorCloser> c(ucol_open("fr", &status));
        if (U_FAILURE(status))
            throw Error("no collator available");
        ucol_setStrength(c.get(), UCOL_PRIMARY);
        return c;
    }();
    return collator.get();
}

bool isBlank(char16_t c)
{
    // Testing single UTF-16 units is enough: every Unicode white space character fits in one unit,
    // so half of a surrogate pair never counts as a blank.
    return c == u'\t' || c == u' ' || c == u'\u00a0' || c == u'\u202f' || c == u'\u2007' || u_isUWhiteSpace(c);
}

// Blanks of any kind as one space, none at either end.
std::u16string normalised(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (char16_t c : text) {
        if (isBlank(c)) {
            // A blank is only remembered here and written once a further character follows, which
            // drops blanks at the end; with nothing written yet it is forgotten, which drops those
            // at the start. "  3   x " becomes "3 x".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank)
            out += u' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}

// Two names are the same product name exactly when these bytes are equal, so the key can serve in
// a map with plain string comparison. An empty key means that the collator gave none.
std::string nameKey(std::u16string_view name)
{
    const std::u16string text = normalised(name);
    const auto* data = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::string key(text.size() * 2 + 16, '\0');
    int32_t size = ucol_getSortKey(nameCollator(), data, length, reinterpret_cast<uint8_t*>(key.data()),
                                   static_cast<int32_t>(key.size()));
    // ICU returns the size it needs even when the buffer is too small, so a second call with that
    // size is enough.
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(nameCollator(), data, length, reinterpret_cast<uint8_t*>(key.data()), size);
    }
    // The size counts the key's closing zero byte, which is left out here; 0 means failure.
    key.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
    return key;
}

std::u16string toUtf16(std::string_view utf8)
{
    // One unit per byte is always enough: sequences of one to three bytes give one unit, those of
    // four bytes give two. A failed conversion yields an empty string.
    std::u16string out(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    // A single unit takes at most three bytes, and a surrogate pair takes four for its two units,
    // so this never falls short.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, reinterpret_cast<const UChar*>(text.data()),
                static_cast<int32_t>(text.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

int fieldIndex(const std::vector<FieldDef>& fields, std::string_view name)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Null for an index of -1 from fieldIndex, for a row that is too short and for a value that isn't
// text, so callers need no checks of their own. The pointer is into the row.
const std::string* textAt(const Row& row, int index)
{
    return index < 0 || index >= static_cast<int>(row.size()) ? nullptr : std::get_if<std::string>(&row[index]);
}

// --- checks made before any line is read ----------------------------------------

void refuse(const std::string& why)
{
    throw PasteRefused(why + " : aucun article n'a \u00e9t\u00e9 ajout\u00e9.");
}

// Runs over the whole text before any line is looked up, so a refusal never comes with a partial
// result. The size is tested first, which bounds the work of the checks after it.
void checkPastedText(std::string_view utf8)
{
    if (utf8.size() > maxPastedBytes)
        refuse("Le texte coll\u00e9 est trop long (plus de " + std::to_string(maxPastedBytes / (1024 * 1024))
               + " Mio)");
    if (!isValidUtf8(utf8))
        refuse("Le texte coll\u00e9 n'est pas du texte lisible");
    std::size_t lines = 0;
    bool lineHasText = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The text is valid UTF-8 by now, so the byte after C2 is at least 80 and only the upper
        // bound needs testing. C2 A0, the no-break space, passes.
        const auto c = static_cast<unsigned char>(utf8[i]);
        // C0 controls and DEL, and the C1 controls (U+0080..U+009F, C2 80..C2 9F).
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || c1)
            refuse("Le texte coll\u00e9 contient des caract\u00e8res de contr\u00f4le");
        if (c == '\n' || c == '\r') {
            lineHasText = false;
        } else if (c != ' ' && c != '\t' && !lineHasText) {
            // A line counts once, at its first character other than a space or tab, so empty lines
            // don't use up the limit. The two resets for "\r\n" do no harm.
            lineHasText = true;
            if (++lines > maxPastedLines)
                refuse("Le texte coll\u00e9 compte plus de " + std::to_string(maxPastedLines) + " lignes");
        }
    }
}

// --- one line ------------------------------------------------------------------------

bool startsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Expects a normalised line; the total is normalised too, so that its blanks match the line's. The
// title must be the whole line or be followed by something in parentheses, so that a product whose
// name merely begins like it is kept.
bool isOwnTitleOrTotal(std::u16string_view line)
{
    static const std::u16string title = toUtf16(listTextTitle);
    static const std::u16string total = normalised(toUtf16(listTextTotal));
    if (line == title || startsWith(line, total))
        return true;
    return startsWith(line, title + u" (") && line.back() == u')';
}

// A notes app's bullet, then its check box.
std::u16string_view withoutBullet(std::u16string_view line)
{
    // Every mark ends in a blank, so "-Lait" stays whole while "- [x] Lait" becomes "Lait". A
    // normalised line never ends in a blank, so something is always left after a mark.
    static constexpr std::array<std::u16string_view, 7> bullets{u"- ", u"* ", u"+ ", u"\u2022 ", u"\u2013 ",
                                                                u"\u25e6 ", u"\u25aa "};
    static constexpr std::array<std::u16string_view, 8> boxes{u"[ ] ", u"[x] ", u"[X] ", u"\u2610 ",
                                                              u"\u2611 ", u"\u2612 ", u"\u2713 ", u"\u2714 "};
    for (std::u16string_view bullet : bullets)
        if (startsWith(line, bullet)) {
            line.remove_prefix(bullet.size());
            break;
        }
    for (std::u16string_view box : boxes)
        if (startsWith(line, box)) {
            line.remove_prefix(box.size());
            break;
        }
    return line;
}

// The list text's " — 2,50 €" after the product; other dashes stay part of the name.
std::u16string_view withoutPrice(std::u16string_view line)
{
    const std::size_t mark = line.rfind(u" \u2014 ");
    if (mark == std::u16string_view::npos)
        return line;
    const std::u16string_view price = line.substr(mark + 3);
    bool digit = false;
    for (char16_t c : price) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u',' && c != u'.' && c != u' ' && c != u'-' && c != u'\u20ac')
            return line;
    }
    // Without a digit the tail is no price, and the dash belongs to the name.
    return digit ? line.substr(0, mark) : line;
}

bool isTimes(std::u16string_view word)
{
    return word == u"x" || word == u"X" || word == u"\u00d7";
}

// "3", "1,5", "2.5", with "x" or "×" before or after when `marked` allows it.
std::optional<double> quantityWord(std::u16string_view word, bool marked)
{
    // The sign is taken from one side only: "x3" and "3x" both give "3", but "x3x" leaves "3x",
    // which the loop below refuses. A lone "x" leaves nothing and is refused too.
    if (marked && !word.empty() && isTimes(word.substr(0, 1)))
        word.remove_prefix(1);
    else if (marked && !word.empty() && isTimes(word.substr(word.size() - 1)))
        word.remove_suffix(1);
    if (word.empty() || word.size() > 20)
        return std::nullopt;
    std::string number;
    int separators = 0;
    for (char16_t c : word) {
        if (c >= u'0' && c <= u'9') {
            number += static_cast<char>(c);
        } else if (c == u',' || c == u'.') {
            ++separators;
            // Point and comma both become the comma that parseFieldNumber is told to expect.
            number += ',';
        } else {
            return std::nullopt;
        }
    }
    // Refuses "1.000,5" for its two separators, and ",5" or "5." for a missing side.
    if (separators > 1 || number.front() == ',' || number.back() == ',')
        return std::nullopt;
    // Past a million it is no quantity but part of a name (or a mistake whose
    // line total no amount could hold).
    const std::optional<double> quantity = parseFieldNumber(number, ',');
    if (!quantity || *quantity >= maxPastedQuantity)
        return std::nullopt;
    return quantity;
}

std::vector<std::u16string_view> wordsOf(std::u16string_view line)
{
    // The words are views into the line, not copies. In a normalised line single blanks separate
    // them, so none is empty.
    std::vector<std::u16string_view> words;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(u' ', start);
        if (end == std::u16string_view::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::u16string_view wordsBetween(std::u16string_view line, const std::vector<std::u16string_view>& words,
                                 std::size_t first, std::size_t last)
{
    // Finds the positions by pointer difference, so the words must be views of this very line. In
    // "3 x lait entier", words 2 to 3 run from 4 to 9 + 6 = 15, giving "lait entier".
    const std::size_t from = static_cast<std::size_t>(words[first].data() - line.data());
    const std::size_t to = static_cast<std::size_t>(words[last].data() - line.data()) + words[last].size();
    return line.substr(from, to - from);
}

// The product named by the line, with the quantity around its name: the whole
// line first (a product may be named "7 Up"), then a quantity before the
// name, then one after it.
std::optional<PastedArticle> readArticle(std::u16string_view line, const ProductCatalogue& catalogue)
{
    if (const Row* product = catalogue.find(line))
        return PastedArticle{product, std::nullopt};
    const std::vector<std::u16string_view> words = wordsOf(line);
    const std::size_t n = words.size();
    if (n < 2)
        return std::nullopt;
    auto found = [&](std::size_t first, std::size_t last, std::optional<double> quantity) -> std::optional<PastedArticle> {
        // Reached by a line such as "3 x", where nothing is left for a name.
        if (first > last)
            return std::nullopt;
        if (const Row* product = catalogue.find(wordsBetween(line, words, first, last)))
            return PastedArticle{product, quantity};
        return std::nullopt;
    };
    // "3 x lait" has its sign as a word of its own; the other branch takes "3 lait", "3x lait" and
    // "x3 lait". When neither finds a product, the end of the line is still tried.
    if (auto q = quantityWord(words[0], false); q && isTimes(words[1])) {
        if (auto article = found(2, n - 1, q))
            return article;
    } else if (auto marked = quantityWord(words[0], true)) {
        if (auto article = found(1, n - 1, marked))
            return article;
    }
    if (auto q = quantityWord(words[n - 1], false); q && isTimes(words[n - 2])) {
        // With two words, n - 3 would wrap around, as the count is unsigned.
        if (n >= 3)
            return found(0, n - 3, q);
    } else if (auto marked = quantityWord(words[n - 1], true)) {
        return found(0, n - 2, marked);
    }
    return std::nullopt;
}

} // namespace

// Rows are found by their index in m_rows, which must not be reordered once the map is filled. An
// inactive dataset leaves the catalogue empty, and find then returns null for every name.
ProductCatalogue::ProductCatalogue(const TClientDataSet& tproduits)
{
    if (!tproduits.Active())
        return;
    const PacketView view = tproduits.packetView();
    m_fields = *view.fields;
    m_rows = visibleRows(*view.rows);
    const int name = fieldIndex(m_fields, "Produits");
    const int category = fieldIndex(m_fields, "Categories");
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const std::string* text = textAt(m_rows[i], name);
        if (!text || text->empty())
            continue;
        const auto [entry, added] = m_byName.try_emplace(nameKey(ansiToUtf16(*text)), i);
        if (added)
            continue;
        const std::string* kept = textAt(m_rows[entry->second], category);
        const std::string* other = textAt(m_rows[i], category);
        // Of several products with one key, the one whose category sorts first is kept, a missing
        // category counting as empty text. On a tie the earlier row stays.
        if (collateAnsi(other ? *other : std::string(), kept ? *kept : std::string()) < 0)
            entry->second = i;
    }
}

const Row* ProductCatalogue::find(std::u16string_view name) const
{
    if (name.empty() || m_byName.empty())
        return nullptr;
    const auto entry = m_byName.find(nameKey(name));
    return entry == m_byName.end() ? nullptr : &m_rows[entry->second];
}

PastedLines readPastedText(std::string_view utf8, const ProductCatalogue& catalogue)
{
    checkPastedText(utf8);
    PastedLines result;
    std::size_t start = 0;
    while (start < utf8.size()) {
        // "\r\n" gives an empty line between its two characters, which is skipped below. Cutting
        // at these ASCII bytes can't split a multi-byte character.
        std::size_t end = utf8.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = utf8.size();
        const std::u16string line = normalised(toUtf16(utf8.substr(start, end - start)));
        start = end + 1;
        if (line.empty() || isOwnTitleOrTotal(line))
            continue;
        const std::u16string_view article = withoutBullet(line);
        // The form without a price goes first, so where both "Lait" and "Lait — 2" are products,
        // the line "Lait — 2" gives "Lait".
        std::optional<PastedArticle> found = readArticle(withoutPrice(article), catalogue);
        if (!found)   // a name that itself ends like a price ("Lot — 2")
            found = readArticle(article, catalogue);
        if (found)
            result.articles.push_back(*found);
        else
            result.unmatched.push_back(toUtf8(line));
    }
    return result;
}

int appendPastedArticles(TClientDataSet& tcourses, const ProductCatalogue& catalogue,
                         const std::vector<PastedArticle>& articles)
{
    // The quantity field and the positions of all the product fields are checked before the first
    // Append, so a mismatch throws with no record added.
    TField* quantity = tcourses.FindField("Qte");
    if (!quantity)
        throw Error(tcourses.Name() + ": champ 'Qte' absent");
    const std::vector<TField*>& to = tcourses.Fields();
    const std::vector<FieldDef>& from = catalogue.fields();
    // By position, once the products' fields are known to be the list's first ones.
    for (std::size_t i = 0; i < from.size(); ++i)
        if (i >= to.size() || to[i]->FieldName() != from[i].name)
            throw Error(tcourses.Name() + ": champ '" + from[i].name + "' des articles absent en position "
                        + std::to_string(i));
    int added = 0;
    for (const PastedArticle& article : articles) {
        const Row& product = *article.product;
        tcourses.Append();
        for (std::size_t i = 0; i < product.size(); ++i)
            to[i]->setValue(product[i]);
        // Set after the copy, so that the pasted quantity wins if the product's own fields include
        // this one. Without a pasted quantity the field is left as it is.
        if (article.quantity)
            quantity->setAsFloat(*article.quantity);
        tcourses.Post();
        ++added;
    }
    return added;
}

} // namespace filbrac::data
