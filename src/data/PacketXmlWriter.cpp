// The XML data packet, written byte for byte into a buffer sized ahead, since
// a table with a long history can hold hundreds of thousands of slots.
#include "ByteBlocks.h"
#include "NumberText.h"
#include "PacketFormat.h"
#include "PacketIO.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace filbrac::data {

namespace {

// How each byte goes into a ROW attribute: its text (itself, or the
// replacement that XML needs) in the low bytes of a word, first byte lowest,
// and the text's length in the top byte, so that one word store writes it.
// XML holds no NUL: the writer ends a text at its first NUL.
struct ByteTexts {
    std::array<std::uint64_t, 256> byByte{};
    ByteTexts()
    {
        const auto set = [&](unsigned char c, std::string_view text) {
            std::uint64_t word = std::uint64_t{text.size()} << 56;
            for (std::size_t i = 0; i < text.size(); ++i)
                word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
            byByte[c] = word;
        };
        for (int c = 1; c < 256; ++c)
            set(static_cast<unsigned char>(c), std::string(1, static_cast<char>(c)));
        set('<', "&lt;");
        set('>', "&gt;");
        set('&', "&amp;");
        set('\'', "&apos;");
        set('"', "&quot;");
        set('\r', "&#013;");
        set('\n', "&#010;");
        set('\t', "&#009;");
        set('\\', "&#092;");
    }
};
const ByteTexts kByteTexts;
constexpr std::size_t kMaxEscape = 6;
constexpr std::size_t kWord = sizeof(std::uint64_t);
// What an escaped text may take beyond kMaxEscape bytes per byte: texts go
// out two whole words at a time.
constexpr std::size_t kEscapeSlack = 2 * kWord;

constexpr std::uint64_t kHighs = 0x8080808080808080;

using blocks::loadWord;
using blocks::storeWord;

// The 1 to 7 bytes at `s` in the low bytes of a word, the others zero,
// without reading past them: two overlapping reads, or three bytes.
std::uint64_t loadShort(const char* s, std::size_t n)
{
    const auto byte = [s](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i); };
    if (n < 4)
        return byte(0) | byte(n / 2) | byte(n - 1);
    return loadWord(s, 4) | loadWord(s + n - 4, 4) << (8 * (n - 4));
}

// Writes the first n bytes of w, escaped, where `hits` marks the bytes that
// may need it: the word goes out whole, then each such byte's text over it
// and the rest of the word again after that. False when a NUL ended the text.
bool putWord(char*& p, std::uint64_t w, std::uint64_t hits, std::size_t n)
{
    storeWord(p, w);
    std::size_t done = 0; // bytes of the word written so far
    while (hits != 0) {
        const std::size_t at = static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        hits &= hits - 1;
        p += at - done;
        done = at + 1;
        const std::uint64_t rest = w >> (8 * at);
        const std::uint64_t byteText = kByteTexts.byByte[rest & 0xFF];
        if (byteText == 0)
            return false;
        storeWord(p, byteText);
        p += byteText >> 56;
        storeWord(p, rest >> 8);
    }
    p += n - done;
    return true;
}

// Two words side by side, and the same sixteen bytes, for the compiler's
// vector operations (plain scalar code where the machine has none).
using Words = std::uint64_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(16)));

// 0xFF in each byte that may need escaping: the bytes below 0x0E (NUL,
// TAB, LF, CR), those that or-ed with 0x05 give '\'' ('"', '&', '\'' and '#'),
// and those that or-ed with 0x62 give '~' ('<', '>', '\\' and five more).
Words escapeCandidates(Words words)
{
    const auto bytes = reinterpret_cast<Bytes>(words);
    return reinterpret_cast<Words>(((bytes | 0x05) == '\'') | ((bytes | 0x62) == '~') | (bytes < 0x0E));
}

// The first n bytes of a word (n from 0 to 8).
std::uint64_t firstBytes(std::size_t n)
{
    return ((std::uint64_t{1} << (4 * n)) << (4 * n)) - 1;
}

// Writes the text up to its first NUL, escaped; `p` has room for
// kMaxEscape bytes per byte of text plus kEscapeSlack. Most texts hold few
// bytes to escape or none, so they go sixteen bytes at a time.
[[gnu::always_inline]] inline char* putEscaped(char* p, std::string_view text)
{
    const char* s = text.data();
    std::size_t left = text.size();
    for (; left >= 2 * kWord; left -= 2 * kWord, s += 2 * kWord) {
        const Words words = {loadWord(s), loadWord(s + kWord)};
        const Words hits = escapeCandidates(words) & kHighs;
        if ((hits[0] | hits[1]) == 0) {
            storeWord(p, words[0]);
            storeWord(p + kWord, words[1]);
            p += 2 * kWord;
            continue;
        }
        if (!putWord(p, words[0], hits[0], kWord) || !putWord(p, words[1], hits[1], kWord))
            return p;
    }
    if (left == 0)
        return p;
    // The last 1 to 15 bytes, in two words with zeros after them.
    Words words = {0, 0};
    if (left >= kWord) {
        const std::size_t overlap = 4 * (2 * kWord - left);
        words = Words{loadWord(s), (loadWord(s + left - kWord) >> overlap) >> overlap};
    } else {
        words[0] = loadShort(s, left);
    }
    const std::size_t low = std::min(left, kWord), high = left - low;
    const Words hits = escapeCandidates(words) & Words{firstBytes(low) & kHighs, firstBytes(high) & kHighs};
    if ((hits[0] | hits[1]) == 0) {
        storeWord(p, words[0]);
        storeWord(p + kWord, words[1]);
        return p + left;
    }
    if (putWord(p, words[0], hits[0], low))
        putWord(p, words[1], hits[1], high);
    return p;
}

void appendEscaped(std::string& out, std::string_view text)
{
    const std::size_t used = out.size();
    out.resize(used + text.size() * kMaxEscape + kEscapeSlack);
    out.resize(static_cast<std::size_t>(putEscaped(out.data() + used, text) - out.data()));
}

constexpr std::uint64_t kTens[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000,
                                   10000000000000000000u};

int digitCount(std::uint64_t n)
{
    // The bit width times log10(2) gives the count or one less; n | 1 keeps
    // the count but for 0, which then has its one digit.
    const std::uint64_t m = n | 1;
    // At most 64 * 1233 >> 12 == 19: it fits an int.
    const int guess = static_cast<int>(std::bit_width(m) * 1233 >> 12);
    return guess + (m >= kTens[guess]);
}

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

// The count digits of n, two at a time from the right.
char* putDigits(char* p, std::uint64_t n, int count)
{
    char* const end = p + count;
    char* q = end;
    while (n >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * n, 2);
    } else {
        *--q = static_cast<char>('0' + n);
    }
    return end;
}

// Inline, as files hold several counts and numbers per row.
char* putUnsigned(char* p, std::uint64_t n)
{
    return putDigits(p, n, digitCount(n));
}

void appendUnsigned(std::string& out, std::uint64_t n)
{
    char buf[24];
    out.append(buf, putUnsigned(buf, n));
}

template <std::size_t N>
char* put(char* p, const char (&literal)[N])
{
    std::memcpy(p, literal, N - 1);
    return p + N - 1;
}

char* put(char* p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Half a unit of the 16th significant digit for decimal exponents -1 to 15,
// with a margin below the exact 0.5 for the rounding of the tests themselves.
constexpr double kHalfUnit[] = {0.45e-16, 0.45e-15, 0.45e-14, 0.45e-13, 0.45e-12, 0.45e-11,
                                0.45e-10, 0.45e-9,  0.45e-8,  0.45e-7,  0.45e-6,  0.45e-5,
                                0.45e-4,  0.45e-3,  0.45e-2,  0.45e-1,  0.45};
constexpr double kPowers[] = {0.1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// Room for 16 significant digits, so that they can be copied as a block.
constexpr std::size_t kDigitsRoom = 32;

// The digits (no trailing zeros) and decimal exponent of a positive value
// rounded to 16 significant digits; -1 outside the plain range (0.1 to 1e16). The shortest form that reads back as the
// value is that rounding whenever the value lies closer to it than half a unit
// of the 16th digit, which half an ulp guarantees except near the top of a
// decade; only there does the slower correctly rounded conversion run.
int sixteenDigits(double magnitude, char (&digits)[kDigitsRoom], int& exponent)
{
    char text[40];
    auto res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(res.ptr - text)));
    int count = 0;
    for (const char* p = text; p < e; ++p)
        if (*p != '.')
            digits[count++ < 17 ? count - 1 : 16] = *p;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    if (exponent < -1 || exponent > 15)
        return -1;
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    const double halfUlp = std::ldexp(1.0, binaryExponent - 54);
    if (count <= 16 && halfUlp < kHalfUnit[exponent + 1])
        return count;

    res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 15);
    e = static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(res.ptr - text)));
    digits[0] = text[0];
    std::memcpy(digits + 1, text + 2, 15);
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    count = 16;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return count;
}

// magnitude × 100 − cents in few and short steps: with 100 = 64 + 32 + 4,
// each part of the product is exact, and so is each sum, its terms lying
// within a factor of two of each other, whenever the result is within
// magnitude × 2 (cents being at least 10); a larger result stays larger
// than any bound it is held against.
double centsDifference(double magnitude, double cents)
{
    return ((magnitude * 64 - cents) + magnitude * 32) + magnitude * 4;
}

// The value's text from its 16 significant digits (trailing zeros left out,
// count of them) and decimal exponent, -1 to 15. The digits lie at the
// start of kDigitsRoom bytes, copied whole.
char* putSignificant(char* p, bool negative, const char* digits, int count, int exponent)
{
    *p = '-';
    p += negative;
    if (exponent < 0) {
        p = put(p, "0.");
        std::memcpy(p, digits, 16);
        return p + count;
    }
    std::memcpy(p, digits, 16);
    if (count <= exponent + 1) {
        std::memset(p + count, '0', static_cast<std::size_t>(exponent + 1 - count));
        return p + exponent + 1;
    }
    p += exponent + 1;
    *p++ = '.';
    std::memcpy(p, digits + exponent + 1, 16);
    return p + count - exponent - 1;
}

// A value just off m cents, such as 9.95 (whose double lies nearer
// 9.949999999999999 than 9.95): its 16 significant digits are m's followed
// by zeros, plus the difference scaled alike and rounded. The difference is
// exact there, and the scaled one exact enough unless it lies near a half;
// false then, where it is larger, and where the rounding carries into a
// 17th digit.
bool putNearCents(char*& out, bool negative, std::uint64_t m, double difference, int exponent)
{
    const std::uint64_t scale = kTens[13 - exponent]; // from cents to the 16th digit
    const double scaled = difference * static_cast<double>(scale);
    const double size = std::fabs(scaled);
    if (!(size < 2))
        return false;
    const auto whole = static_cast<std::int64_t>(size);
    const double fraction = size - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < 1e-6)
        return false;
    const std::int64_t rounded = whole + (fraction > 0.5);
    const std::uint64_t sixteen = m * scale + static_cast<std::uint64_t>(scaled < 0 ? -rounded : rounded);
    if (sixteen < kTens[15] || sixteen >= kTens[16])
        return false;
    // Two halves of eight digits, each worked out apart from the other.
    char digits[kDigitsRoom];
    std::memcpy(digits + 8, "00000000", 8);
    putDigits(digits, sixteen / kTens[8], 8);
    putDigits(digits + 8, sixteen % kTens[8], 8);
    int count = 16;
    while (digits[count - 1] == '0')
        --count;
    out = putSignificant(out, negative, digits, count, exponent);
    return true;
}

// Whole cents, what prices mostly are: m cents is the value's 16-digit
// rounding when the value lies closer to m/100 than half a unit of its 16th
// digit (m has at most 15 digits, so m/100 is on that digit's grid).
bool putCents(char*& out, double value)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.1 && magnitude < 1e12))
        return false;
    const double hundredfold = magnitude * 100;
    // Nearest whole number, ties to even, as nearbyint: below 2^52, adding
    // 2^52 leaves no fraction bits, and the number in the low bits.
    const double shifted = hundredfold + 0x1p52;
    const double cents = shifted - 0x1p52;
    const double difference = centsDifference(magnitude, cents);
    const std::uint64_t m = std::bit_cast<std::uint64_t>(shifted) & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t whole = m / 100;
    const auto cent = static_cast<std::size_t>(m - whole * 100);
    // Prices mostly stay below 100: their digits then go without a branch
    // on their count, which varies from row to row.
    const bool belowHundred = whole < 100;
    const int count = belowHundred ? 1 + (whole >= 10) : digitCount(whole);
    // The decimal exponent of m/100, less one where the value lies just below
    // its decade (magnitude is at least 0.1, so never from -1).
    int exponent = count - 1 - (whole == 0);
    exponent -= magnitude < kPowers[exponent + 1];
    // In hundredths; kHalfUnit's margin covers the rounding of its product by 100.
    static constexpr auto kHalfUnitInCents = [] {
        std::array<double, std::size(kHalfUnit)> inCents{};
        for (std::size_t i = 0; i < inCents.size(); ++i)
            inCents[i] = kHalfUnit[i] * 100;
        return inCents;
    }();
    if (!(std::fabs(difference) < kHalfUnitInCents[static_cast<std::size_t>(exponent + 1)]))
        return putNearCents(out, value < 0, m, difference, exponent);
    // The cents after a point, without trailing zeros: ".25", ".5" or nothing.
    static constexpr auto kCentsLength = [] {
        std::array<std::uint8_t, 100> lengths{};
        for (std::size_t c = 1; c < 100; ++c)
            lengths[c] = c % 10 != 0 ? 3 : 2;
        return lengths;
    }();
    char* p = out;
    if (value < 0)
        *p++ = '-';
    if (belowHundred) {
        std::memcpy(p, kPairs + 2 * whole + (whole < 10), 2);
        p += count;
    } else {
        p = putDigits(p, whole, count);
    }
    p[0] = '.';
    std::memcpy(p + 1, kPairs + 2 * cent, 2);
    p += kCentsLength[cent];
    out = p;
    return true;
}

// Values other than cents, kept out of the row loop.
[[gnu::noinline]] char* putOtherNumber(char* p, double value)
{
    if (!std::isfinite(value) || value == 0)
        return put(p, formatPacketNumber(value));
    char digits[kDigitsRoom];
    int exponent = 0;
    const int count = sixteenDigits(std::fabs(value), digits, exponent);
    // Below 0.1 and from 1e16 up the notation is formatPacketNumber's own choice.
    if (count < 0 || exponent < -1 || exponent > 15)
        return put(p, formatPacketNumber(value));
    return putSignificant(p, value < 0, digits, count, exponent);
}

// Same text as formatPacketNumber (16 significant digits), built on the spot
// for the plain range, because files hold one number per row.
char* putNumber(char* p, double value)
{
    return putCents(p, value) ? p : putOtherNumber(p, value);
}
constexpr std::size_t kMaxNumber = 40;

bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlName(std::string_view name)
{
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!isNameChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The ROW attribute name of each field: its own name, unless that cannot be
// an attribute name (or is taken), in which case the FIELD element carries a
// `tagname` that stands for it.
std::vector<std::string> rowAttributeNames(const std::vector<FieldDef>& fields)
{
    std::vector<std::string> names;
    const auto taken = [&](std::string_view n) {
        if (n == "RowState")
            return true;
        for (const std::string& other : names)
            if (other == n)
                return true;
        return false;
    };
    for (const FieldDef& field : fields) {
        if (isXmlName(field.name) && !taken(field.name)) {
            names.push_back(field.name);
            continue;
        }
        std::string tag;
        for (std::size_t k = names.size() + 1; tag.empty() || taken(tag); ++k)
            tag = "F" + std::to_string(k);
        names.push_back(tag);
    }
    return names;
}

void appendFieldDef(std::string& out, const FieldDef& field, const std::string& rowName)
{
    out.append("<FIELD attrname=\"");
    appendEscaped(out, std::string_view(field.name).substr(0, field.name.find('\0')));
    if (rowName != field.name) {
        out.append("\" tagname=\"");
        out.append(rowName);
    }
    out.append("\" fieldtype=\"");
    appendEscaped(out, field.xmlType);
    out += '"';
    if (field.xmlType == "string" || field.xmlType == "string.uni") {
        out.append(" WIDTH=\"");
        appendUnsigned(out, static_cast<std::uint64_t>(field.width < 0 ? 0 : field.width));
        out += '"';
    }
    if (!field.subtype.empty()) {
        out.append(" SUBTYPE=\"");
        appendEscaped(out, field.subtype);
        out += '"';
    }
    static constexpr std::pair<int, const char*> kFlags[] = {
        {2, " readonly=\"true\""}, {1, " hidden=\"true\""}, {4, " required=\"true\""}, {8, " linkfield=\"true\""}};
    for (const auto& [flag, text] : kFlags)
        if (field.attributes & flag)
            out.append(text);
    out.append("/>");
}

// The output, grown ahead of the writes: rows go through a raw cursor, as
// appending piece by piece would cost more than the formatting itself. With
// a sink, the buffer keeps its size and hands each full piece on instead.
class OutputBuffer {
public:
    explicit OutputBuffer(std::size_t estimate, const XmlSink* sink = nullptr) : m_sink(sink)
    {
        m_text.resize(estimate);
    }
    // Where to write next, with room for n bytes; pass the end to done().
    char* room(std::size_t n)
    {
        if (m_size + n > m_text.size()) {
            flush();
            if (m_size + n > m_text.size())
                m_text.resize(std::max(m_text.size() * 2, m_size + n));
        }
        return m_text.data() + m_size;
    }
    // Hands what is written to the sink, if there is one.
    void flush()
    {
        if (!m_sink || m_size == 0)
            return;
        (*m_sink)(std::string_view(m_text.data(), m_size));
        m_size = 0;
    }
    void done(char* end) { m_size = static_cast<std::size_t>(end - m_text.data()); }
    // The end of the room that room() gave.
    char* end() { return m_text.data() + m_text.size(); }
    // Where writing goes on, with room for n bytes, once the room up to
    // `limit` has run short at p; `limit` moves to the new room's end.
    char* moreRoom(char* p, char*& limit, std::size_t n)
    {
        done(p);
        char* next = room(n);
        limit = end();
        return next;
    }
    void append(std::string_view text) { done(put(room(text.size()), text)); }
    std::string take()
    {
        m_text.resize(m_size);
        return std::move(m_text);
    }

private:
    const XmlSink* m_sink;
    std::string m_text;
    std::size_t m_size = 0;
};

// A rough size, so that the output grows once or not at all.
std::size_t estimatedSize(const PacketView& view)
{
    std::size_t size = 256 + view.fields->size() * 80 + view.changeLog->size() * 24;
    std::size_t rowSize = 16;
    for (const FieldDef& field : *view.fields)
        rowSize += field.name.size() + 4 + 12;
    const RowStore& rows = *view.rows;
    if (rows.size() > 0)
        for (std::size_t c = 0; c < rows.columns(); ++c)
            if (rows.kind(0, c) == RowStore::Text)
                rowSize += rows.text(0, c).size();
    return size + rows.size() * rowSize;
}

std::string metadata(const std::vector<FieldDef>& fields, const std::vector<std::string>& rowNames)
{
    std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (std::size_t i = 0; i < fields.size(); ++i)
        appendFieldDef(out, fields[i], rowNames[i]);
    out.append("</FIELDS><PARAMS");
    return out;
}

void writeChangeLog(OutputBuffer& out, const std::vector<ChangeLogEntry>& log)
{
    if (log.empty())
        return;
    out.append(" CHANGE_LOG=\"");
    constexpr std::size_t kEntryRoom = 3 * (10 + 1) + 1; // three counts, each with a blank after it
    char* p = out.room(kEntryRoom);
    char* limit = out.end();
    for (const ChangeLogEntry& entry : log) {
        if (static_cast<std::size_t>(limit - p) < kEntryRoom)
            p = out.moreRoom(p, limit, kEntryRoom);
        p = putUnsigned(p, entry.slot);
        *p++ = ' ';
        p = putUnsigned(p, entry.original);
        *p++ = ' ';
        p = putUnsigned(p, entry.kind);
        *p++ = ' ';
    }
    out.done(p - 1); // without the last entry's blank
    out.append("\"");
}

// ` RowState="n"` for each status, whole: a table with a history writes
// one per row.
struct RowState {
    char text[16];
    std::uint8_t length;
};
struct RowStates {
    std::array<RowState, 256> byStatus{};
    RowStates()
    {
        for (std::size_t status = 0; status < byStatus.size(); ++status) {
            const std::string text = " RowState=\"" + std::to_string(status) + "\"";
            std::memcpy(byStatus[status].text, text.data(), text.size());
            byStatus[status].length = static_cast<std::uint8_t>(text.size());
        }
    }
};
const RowStates kRowStates;

// An attribute's opening, ` name="`, padded to whole blocks so that it is
// copied without a call.
struct Opener {
    static constexpr std::size_t kBlock = 16;
    explicit Opener(const std::string& name) : padded(" " + name + "=\""), length(padded.size())
    {
        padded.resize((length + kBlock - 1) / kBlock * kBlock);
    }
    std::string padded;
    std::size_t length;
};

char* put(char* p, const Opener& opener)
{
    std::memcpy(p, opener.padded.data(), Opener::kBlock);
    if (opener.length > Opener::kBlock) [[unlikely]]
        for (std::size_t i = Opener::kBlock; i < opener.padded.size(); i += Opener::kBlock)
            std::memcpy(p + i, opener.padded.data() + i, Opener::kBlock);
    return p + opener.length;
}

void writeRows(OutputBuffer& out, const PacketView& view, const std::vector<std::string>& rowNames)
{
    const std::vector<Opener> openers(rowNames.begin(), rowNames.end());
    const RowStore& rows = *view.rows;
    const std::size_t columns = std::min(rows.columns(), openers.size());
    const std::vector<std::uint8_t>& statuses = rows.statuses();
    // Room is checked piece by piece, so that each text is read once.
    char* p = out.room(0);
    char* limit = out.end();
    const auto ensure = [&](std::size_t n) {
        if (static_cast<std::size_t>(limit - p) < n)
            p = out.moreRoom(p, limit, n);
    };
    constexpr std::size_t kRowStart = 32;  // `<ROW RowState="255"/>`
    constexpr std::size_t kValueEnd = 3;   // the closing quote, then the row's end
    for (std::size_t r = 0, first = 0; r < rows.size(); ++r, first += rows.columns()) {
        if (view.visibleRowsOnly && !isVisibleStatus(statuses[r]))
            continue;
        ensure(kRowStart);
        p = put(p, "<ROW");
        const std::uint8_t state = view.visibleRowsOnly ? 0 : statuses[r];
        if (state != 0) {
            const RowState& text = kRowStates.byStatus[state];
            std::memcpy(p, text.text, sizeof text.text);
            p += text.length;
        }
        for (std::size_t c = 0; c < columns; ++c) {
            const RowStore::Kind kind = rows.kindAt(first + c);
            if (kind == RowStore::Null)
                continue;
            const Opener& opener = openers[c];
            if (kind == RowStore::Text) {
                const std::string_view text = rows.textAt(first + c);
                ensure(opener.padded.size() + text.size() * kMaxEscape + kEscapeSlack + kValueEnd);
                p = putEscaped(put(p, opener), text);
            } else {
                ensure(opener.padded.size() + kMaxNumber + kValueEnd);
                p = putNumber(put(p, opener), rows.numberAt(first + c));
            }
            *p++ = '"';
        }
        p = put(p, "/>");
    }
    out.done(p);
}

void writePacket(OutputBuffer& out, const PacketView& view)
{
    const std::vector<std::string> rowNames = rowAttributeNames(*view.fields);
    out.append(metadata(*view.fields, rowNames));
    writeChangeLog(out, *view.changeLog);
    out.append("/></METADATA><ROWDATA>");
    writeRows(out, view, rowNames);
    out.append("</ROWDATA></DATAPACKET>");
}

} // namespace

std::string writeXmlPacket(const PacketView& view)
{
    OutputBuffer out(estimatedSize(view));
    writePacket(out, view);
    return out.take();
}

void writeXmlPacket(const PacketView& view, const XmlSink& sink)
{
    // Small enough to stay in cache and never to fault in fresh pages.
    constexpr std::size_t kPiece = 256 * 1024;
    OutputBuffer out(std::min(kPiece, estimatedSize(view)), &sink);
    writePacket(out, view);
    out.flush();
}

std::string writeXmlPacket(const DataPacket& packet)
{
    const StoredPacket stored = storedPacket(packet);
    return writeXmlPacket(PacketView{&stored.fields, &stored.changeLog, &stored.rows, false});
}

} // namespace filbrac::data
