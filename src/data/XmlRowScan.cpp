#include "XmlRowScan.h"

#include "ByteBlocks.h"
#include "XmlText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace filbrac::data {

namespace {

enum CharClass : std::uint8_t {
    Blank = 1,     // what XML counts as white space
    NameStart = 2, // ASCII letters and '_': names the scan is sure to read as a parser does
    NameChar = 4,
};

constexpr std::array<std::uint8_t, 256> classTable()
{
    std::array<std::uint8_t, 256> t{};
    for (std::size_t c : {std::size_t{' '}, std::size_t{'\t'}, std::size_t{'\r'}, std::size_t{'\n'}})
        t[c] |= Blank;
    for (std::size_t c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (letter)
            t[c] |= NameStart | NameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[c] |= NameChar;
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> kClass = classTable();

bool is(char c, CharClass k) { return kClass[static_cast<unsigned char>(c)] & k; }

constexpr char kRowTag[] = "<ROW";

bool isRowTag(const char* p) { return blocks::loadWord(p, 4) == blocks::loadWord(kRowTag, 4); }

} // namespace

std::size_t estimatedRowCount(std::string_view rows)
{
    const std::size_t first = rows.find(kRowTag);
    if (first == std::string_view::npos)
        return 0;
    const std::size_t second = rows.find(kRowTag, first + 1);
    if (second == std::string_view::npos)
        return 1;
    return (rows.size() - first) / (second - first) * 5 / 4 + 16;
}

namespace {

// A field's attribute name, tried first at each attribute: up to 16 bytes it
// is compared as two overlapping words, without a loop or a call.
class KnownName {
public:
    KnownName() = default;
    explicit KnownName(std::string_view name) : m_name(name)
    {
        if (name.size() >= 8 && name.size() <= 16) {
            m_first = blocks::loadWord(name.data(), 8);
            m_last = blocks::loadWord(name.data() + name.size() - 8, 8);
        }
    }
    std::size_t size() const { return m_name.size(); }
    bool empty() const { return m_name.empty(); }
    // Whether p starts with the name; p has room for it.
    bool startsAt(const char* p) const
    {
        const std::size_t n = m_name.size();
        if (n >= 8 && n <= 16)
            return blocks::loadWord(p, 8) == m_first && blocks::loadWord(p + n - 8, 8) == m_last;
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != m_name[i])
                return false;
        return true;
    }

private:
    std::string_view m_name;
    std::uint64_t m_first = 0, m_last = 0;
};

bool isPlainName(std::string_view name)
{
    if (name.empty() || !is(name[0], NameStart))
        return false;
    for (char c : name)
        if (!is(c, NameChar))
            return false;
    return true;
}

// A value from its opening quote on: where it ends (its closing quote), or
// nullptr when a '<' or NUL comes first, which the plain form leaves out.
// Sixteen bytes at a time, stopping only there: values are most of a file,
// and a stop at each '&' would cost a mispredicted branch per reference.
// Reading ahead is safe: a block never starts past the '<' that ends the
// scan, and the caller leaves a block's room after it.
template <bool Utf8>
const char* valueEnd(const char* p, bool& needsDecoding)
{
    const char quote = *p++;
    if constexpr (blocks::kAvailable) {
        using namespace blocks;
        const Block closing = splat(static_cast<unsigned char>(quote)), less = splat('<'), amp = splat('&'), zero{};
        bool decode = false;
        for (;; p += kSize) {
            const Block v = load(p);
            const Matches stops((v == closing) | (v == less) | (v == zero));
            const Matches decodes(Utf8 ? (v == amp) | (v >= splat(0x80)) : v == amp);
            if (stops.any()) {
                const int at = stops.first();
                needsDecoding = decode || decodes.anyBefore(at);
                p += at;
                return *p == quote ? p : nullptr;
            }
            decode = decode || decodes.any();
        }
    }
    needsDecoding = false;
    for (;; ++p) {
        if (*p == quote)
            return p;
        if (*p == '<' || *p == '\0')
            return nullptr;
        needsDecoding = needsDecoding || *p == '&' || (Utf8 && static_cast<unsigned char>(*p) >= 0x80);
    }
}

// A value from its opening quote on that is a plain number ("-12.34"): its
// closing quote, with the number read as XmlText::number reads it, found in
// one short loop; nullptr for any other value.
const char* plainNumberEnd(const char* p, double& number)
{
    const char quote = *p++;
    const char* q = p;
    while ((*q >= '0' && *q <= '9') || *q == '.' || *q == '-')
        ++q;
    if (*q != quote || !readPlainNumber(std::string_view(p, static_cast<std::size_t>(q - p)), number))
        return nullptr;
    return q;
}

template <bool Utf8>
bool scanRows(const char* p, const char* end, XmlRowFiller& filler)
{
    // The names most attributes have, tried first (the expected field's, then
    // the status's); only plain ones, so that a name the scan matches is one
    // it would have read anyway.
    std::vector<KnownName> expected;
    for (const std::string& name : filler.rawNames())
        expected.push_back(isPlainName(name) ? KnownName(name) : KnownName());
    expected.emplace_back();
    const KnownName rowState("RowState");
    // `end` holds a '<' that stops every loop below, so none needs a bound.
    for (;;) {
        while (is(*p, Blank))
            ++p;
        if (p == end)
            return true;
        if (!isRowTag(p))
            return false;
        p += 4;
        filler.beginRow();
        for (;;) {
            const char* gap = p;
            while (is(*p, Blank))
                ++p;
            if (p[0] == '/' && p[1] == '>') {
                p += 2;
                break;
            }
            if (p == gap)
                return false;
            const auto startsAttribute = [&](const KnownName& known) {
                const std::size_t n = known.size();
                return !known.empty() && static_cast<std::size_t>(end - p) > n + 1 && known.startsAt(p)
                       && p[n] == '=' && (p[n + 1] == '"' || p[n + 1] == '\'');
            };
            bool needsDecoding = false;
            const KnownName& known = expected[filler.expectedColumn()];
            const bool isExpected = startsAttribute(known);
            if (isExpected || startsAttribute(rowState)) {
                p += (isExpected ? known : rowState).size() + 1;
                double number;
                if (isExpected && filler.expectsNumber())
                    if (const char* close = plainNumberEnd(p, number)) {
                        filler.expectedNumber(number);
                        p = close + 1;
                        continue;
                    }
                const char* close = valueEnd<Utf8>(p, needsDecoding);
                if (!close)
                    return false;
                const std::string_view value(p + 1, static_cast<std::size_t>(close - p - 1));
                if (isExpected)
                    filler.expectedAttribute(value, needsDecoding);
                else
                    filler.rowStateAttribute(value);
                p = close + 1;
                continue;
            }
            if (!is(*p, NameStart))
                return false;
            const char* name = p;
            while (is(*++p, NameChar)) {
            }
            const std::string_view attributeName(name, static_cast<std::size_t>(p - name));
            if (p[0] != '=' || (p[1] != '"' && p[1] != '\''))
                return false;
            ++p;
            const char* close = valueEnd<Utf8>(p, needsDecoding);
            if (!close)
                return false;
            filler.attribute(attributeName, std::string_view(p + 1, static_cast<std::size_t>(close - p - 1)),
                             needsDecoding);
            p = close + 1;
        }
        filler.endRow();
    }
}

} // namespace

bool scanPlainRows(const char* begin, const char* end, bool utf8, XmlRowFiller& filler)
{
    return utf8 ? scanRows<true>(begin, end, filler) : scanRows<false>(begin, end, filler);
}

} // namespace filbrac::data
