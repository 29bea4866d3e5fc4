#include "XmlText.h"

#include "AnsiText.h"
#include "ByteBlocks.h"
#include "NumberText.h"
#include "PacketFormat.h"

#include <charconv>
#include <cstring>

namespace filbrac::data {

namespace {

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one reference at `s` (which starts with '&'): the five entities and
// numeric character references. Returns the length consumed, 0 when `s` holds
// no reference (the '&' then stands for itself).
std::size_t decodeReference(std::string_view s, std::uint32_t& codePoint)
{
    if (s.size() >= 2 && s[1] != '#') {
        const auto entity = [&](std::string_view name, char c) -> std::size_t {
            if (s.size() < name.size() || s.compare(0, name.size(), name) != 0)
                return 0;
            codePoint = static_cast<unsigned char>(c);
            return name.size();
        };
        switch (s[1]) {
        case 'l': return entity("&lt;", '<');
        case 'g': return entity("&gt;", '>');
        case 'a': return s.size() > 2 && s[2] == 'm' ? entity("&amp;", '&') : entity("&apos;", '\'');
        case 'q': return entity("&quot;", '"');
        default: return 0;
        }
    }
    std::size_t i = 2;
    int base = 10;
    if (i < s.size() && s[i] == 'x') {
        base = 16;
        ++i;
    }
    const std::size_t start = i;
    std::uint32_t value = 0;
    for (; i < s.size() && s[i] != ';'; ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF)
            return 0;
    }
    if (i == start || i >= s.size() || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return i + 1;
}

const char* findAmpersand(const char* p, const char* end)
{
    return static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
}

// The reference at `amp` decoded into `o` (or the '&' kept, when it starts
// none); returns where the text goes on.
const char* putReference(const char* amp, const char* end, char*& o)
{
    std::uint32_t cp = 0;
    const std::size_t used = decodeReference(std::string_view(amp, static_cast<std::size_t>(end - amp)), cp);
    if (used == 0) {
        *o++ = '&';
        return amp + 1;
    }
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else {
        std::string one;
        appendUtf8(one, cp);
        for (char c : utf8ToAnsi(one))
            *o++ = c;
    }
    return amp + used;
}

// The ANSI text with its references decoded into `o`, which has room for
// the raw text: each reference gives one byte, so the text only shrinks.
// Returns the end of what was written.
char* decodeAnsi(const char* p, const char* end, char* o)
{
    for (const char* amp; (amp = findAmpersand(p, end));) {
        std::memcpy(o, p, static_cast<std::size_t>(amp - p));
        o += amp - p;
        p = putReference(amp, end, o);
    }
    std::memcpy(o, p, static_cast<std::size_t>(end - p));
    return o + (end - p);
}

// The five entities, each compared as one word, as decodeReference reads
// them; 0 for any other reference. Reads a word from `amp` on.
std::size_t entityAt(const char* amp, const char* end, char& c)
{
    static constexpr struct {
        std::string_view text;
        char c;
    } kEntities[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
    const std::uint64_t word = blocks::loadWord(amp, 8);
    for (const auto& entity : kEntities) {
        const std::size_t n = entity.text.size();
        if ((word & ((std::uint64_t{1} << (8 * n)) - 1)) == blocks::loadWord(entity.text.data(), n)
            && static_cast<std::size_t>(end - amp) >= n) {
            c = entity.c;
            return n;
        }
    }
    return 0;
}

// The same a block at a time, each block copied whole and the output moved
// on to its first '&': no call per run. Reads and writes up to a block past
// the ends of the text and of the output.
char* decodeAnsiByBlocks(const char* p, const char* end, char* o)
{
    using namespace blocks;
    const Block amp = splat('&');
    while (p < end) {
        const Block v = load(p);
        store(o, v);
        const Matches refs(v == amp);
        const auto left = static_cast<std::size_t>(end - p);
        const std::size_t run = refs.any() ? static_cast<std::size_t>(refs.first()) : kSize;
        if (run >= left)
            return o + left;
        p += run;
        o += run;
        if (run == kSize)
            continue;
        char c;
        if (const std::size_t used = entityAt(p, end, c)) {
            *o++ = c;
            p += used;
        } else {
            p = putReference(p, end, o);
        }
    }
    return o;
}

// The UTF-8 text with its references decoded; `amp` is its first '&' or null.
void decodeUtf8(const char* p, const char* end, const char* amp, std::string& out)
{
    out.reserve(out.size() + static_cast<std::size_t>(end - p));
    while (amp) {
        out.append(p, amp);
        std::uint32_t cp = 0;
        const std::size_t used = decodeReference(std::string_view(amp, static_cast<std::size_t>(end - amp)), cp);
        if (used == 0) {
            out += '&';
            p = amp + 1;
        } else {
            appendUtf8(out, cp);
            p = amp + used;
        }
        amp = findAmpersand(p, end);
    }
    out.append(p, end);
}

} // namespace

// Up to 15 significant digits and a point, nothing else, where one correctly
// rounded division gives what the full reading rule gives (both operands are
// exact doubles).
bool readPlainNumber(std::string_view text, double& value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                         1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    const auto length = static_cast<std::size_t>(end - p);
    if (length == 0 || length > 16)
        return false;
    std::uint64_t mantissa = 0;
    const char* point = nullptr;
    for (const char* q = p; q < end; ++q) {
        const unsigned digit = static_cast<unsigned char>(*q) - unsigned{'0'};
        if (digit < 10)
            mantissa = mantissa * 10 + digit;
        else if (*q == '.' && !point)
            point = q;
        else
            return false;
    }
    if (mantissa >= 1000000000000000ull || (point && length == 1))
        return false;
    value = static_cast<double>(mantissa) / kPowers[point ? end - point - 1 : 0];
    if (negative)
        value = -value;
    return true;
}

namespace {

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

std::optional<std::uint64_t> parseUnsigned(std::string_view text)
{
    std::uint64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool XmlText::needsDecoding(std::string_view raw) const
{
    return raw.find('&') != std::string_view::npos || (m_utf8 && !isAscii(raw));
}

void XmlText::decodeInto(std::string_view raw, bool readableAfter, RowStore& rows, std::size_t slot,
                         std::size_t column) const
{
    if (m_utf8) {
        rows.setText(slot, column, text(raw));
        return;
    }
    // Written straight into the store: each reference gives one byte, so the
    // raw length is room enough.
    const char* end = raw.data() + raw.size();
    const bool byBlocks = blocks::kAvailable && readableAfter;
    char* room = rows.textRoom(raw.size(), byBlocks ? blocks::kSize : 0);
    char* written = byBlocks ? decodeAnsiByBlocks(raw.data(), end, room) : decodeAnsi(raw.data(), end, room);
    rows.commitText(slot, column, static_cast<std::size_t>(written - room));
}

std::string XmlText::text(std::string_view raw) const
{
    const char* p = raw.data();
    const char* end = p + raw.size();
    const char* amp = findAmpersand(p, end);
    if (!amp && (!m_utf8 || isAscii(raw)))
        return std::string(raw);
    if (!m_utf8) {
        std::string out(raw.size(), '\0');
        out.resize(static_cast<std::size_t>(decodeAnsi(p, end, out.data()) - out.data()));
        return out;
    }
    std::string decoded;
    decodeUtf8(p, end, amp, decoded);
    return utf8ToAnsi(decoded);
}

std::optional<double> XmlText::number(std::string_view raw) const
{
    double fast;
    if (readPlainNumber(raw, fast))
        return fast;
    if (raw.find('&') != std::string_view::npos)
        return parsePacketNumber(text(raw));
    return parsePacketNumber(raw);
}

std::uint8_t XmlText::rowState(std::string_view raw) const
{
    // Plain digits read the same in either encoding: every row has them.
    unsigned plain = 0;
    std::size_t i = 0;
    for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && plain <= 255; ++i)
        plain = plain * 10 + static_cast<unsigned>(raw[i] - '0');
    if (i == raw.size() && i != 0 && plain <= 255)
        return static_cast<std::uint8_t>(plain);
    const auto n = parseUnsigned(text(raw));
    if (!n || *n > 255)
        throwPacketMismatch();
    return static_cast<std::uint8_t>(*n);
}

} // namespace filbrac::data
