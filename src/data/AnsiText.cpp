/*
 * Converts texts between Windows-1252 and Unicode by table lookup, and checks UTF-8. The
 * conversions share one CodePage, which is filled from ICU's converter when the first of them asks
 * for it; later calls only read it. Going from the page, one array answers for each byte. Going
 * back, code points below U+0100 have an array of their own and the others are searched in a
 * sorted list.
 */
#include "AnsiText.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

namespace filbrac::data {

namespace {

// Windows-1252 is a stateless single-byte page: its ICU converter is read once
// into tables, so each conversion is a plain table walk.
struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    std::array<std::int16_t, 256> fromLatin{};              // U+0000..U+00FF, -1 when absent
    std::vector<std::pair<char16_t, unsigned char>> fromOther; // sorted by code point

    CodePage()
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("windows-1252", &status);
        if (U_FAILURE(status))
            throw std::runtime_error("windows-1252 converter unavailable");
        fromLatin.fill(-1);
        for (int byte = 0; byte < 256; ++byte) {
            const char in = static_cast<char>(byte);
            UChar out[4];
            // ICU functions return at once when handed a failed status, so it is reset for each
            // byte; otherwise one failure would spoil all the bytes after it.
            status = U_ZERO_ERROR;
            const int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
            const char16_t unit = (U_SUCCESS(status) && n == 1) ? out[0] : 0xFFFD;
            toUnicode[static_cast<std::size_t>(byte)] = unit;
            // A byte without a single-unit mapping stays U+FFFD and enters neither reverse table.
            if (unit < 0x100)
                fromLatin[unit] = static_cast<std::int16_t>(byte);
            else if (unit != 0xFFFD)
                fromOther.emplace_back(unit, static_cast<unsigned char>(byte));
        }
        ucnv_close(converter);
        std::sort(fromOther.begin(), fromOther.end());
    }

    char fromCodePoint(UChar32 c) const
    {
        if (c >= 0 && c < 0x100 && fromLatin[static_cast<std::size_t>(c)] >= 0)
            return static_cast<char>(fromLatin[static_cast<std::size_t>(c)]);
        // The upper bound matters because the key is cut to 16 bits: U+120AC would otherwise be
        // looked up as U+20AC, the euro sign.
        if (c >= 0x100 && c < 0x10000) {
            const auto it = std::lower_bound(fromOther.begin(), fromOther.end(),
                                             std::make_pair(static_cast<char16_t>(c), static_cast<unsigned char>(0)));
            if (it != fromOther.end() && it->first == c)
                return static_cast<char>(it->second);
        }
        return '?';
    }
};

// The tables are built on the first call. If the constructor throws, nothing is kept and the next
// call tries again.
const CodePage& codePage()
{
    static const CodePage page;
    return page;
}

} // namespace

char16_t ansiCharToUtf16(unsigned char byte)
{
    return codePage().toUnicode[byte];
}

std::string utf8ToAnsi(std::string_view utf8)
{
    const CodePage& page = codePage();
    std::string out;
    // A code point takes at least one byte and gives exactly one, so the buffer never has to grow.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int64_t length = static_cast<int64_t>(utf8.size());
    int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c); // c < 0 for an ill-formed sequence
        // A negative c passes both range tests in fromCodePoint and comes out as '?'.
        out += page.fromCodePoint(c);
    }
    return out;
}

std::string ansiToUtf8(std::string_view ansi)
{
    const CodePage& page = codePage();
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    for (char ch : ansi) {
        const char16_t c = page.toUnicode[static_cast<unsigned char>(ch)];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // The euro sign, U+20AC, becomes E2 82 AC. Four bytes are never needed, since a table
            // entry is a single UTF-16 unit.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string ansiToUtf16(std::string_view ansi)
{
    const CodePage& page = codePage();
    std::u16string out(ansi.size(), u'\0');
    for (std::size_t i = 0; i < ansi.size(); ++i)
        out[i] = page.toUnicode[static_cast<unsigned char>(ansi[i])];
    return out;
}

// Stops at the first ill-formed sequence; an empty text is valid.
bool isValidUtf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t length = static_cast<int64_t>(bytes.size());
    int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace filbrac::data
