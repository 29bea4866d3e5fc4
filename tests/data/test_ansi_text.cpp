/*
 * Checks the conversion between UTF-8 and single-byte Windows-1252 text in both directions. Fixed
 * samples come first, then the 256 byte values go out to UTF-8 and back, and the basic plane is
 * compared with ICU's converter as an independent reference. Bytes convert to UTF-8 without loss,
 * so only the way back can lose something, and there a missing character leaves one question mark.
 */
#include "AnsiText.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

using namespace filbrac::data;

namespace {

TEST(AnsiText, FrenchTextRoundTrip)
{
    EXPECT_EQ(utf8ToAnsi("L\u00e9gumes"), "L\xe9gumes");
    EXPECT_EQ(utf8ToAnsi("12 \u20ac"), "12 \x80");
    EXPECT_EQ(utf8ToAnsi("\u0153uf \u00c0 \u2019"), "\x9cuf \xc0 \x92");
    EXPECT_EQ(ansiToUtf8("L\xe9gumes"), "L\u00e9gumes");
    EXPECT_EQ(ansiToUtf8("\x80"), "\u20ac");
    EXPECT_EQ(ansiToUtf16("\xe9\x80"), u"\u00e9\u20ac");
    EXPECT_EQ(utf8ToAnsi(""), "");
    // The explicit length of 3 keeps the zero byte inside the text; a plain literal would end at
    // "a".
    EXPECT_EQ(ansiToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(AnsiText, EveryByteSurvivesTheRoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = ansiToUtf8(byte);
        EXPECT_TRUE(isValidUtf8(utf8)) << b;
        EXPECT_EQ(utf8ToAnsi(utf8), byte) << b;
    }
    EXPECT_EQ(ansiToUtf8("\x81"), "\u0081"); // undefined in the page: never fails
}

TEST(AnsiText, MissingCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToAnsi("\u0100"), "?");
    EXPECT_EQ(utf8ToAnsi("a\u4e2d\u6587b"), "a??b");
    EXPECT_EQ(utf8ToAnsi("\U0001F600"), "?"); // one character, one mark
    EXPECT_EQ(utf8ToAnsi("\uff21"), "?");     // no best-fit letter
    EXPECT_EQ(utf8ToAnsi("\ufffd"), "?");
    EXPECT_EQ(utf8ToAnsi("a\u200bb\ufeff"), "a?b?"); // invisible ones too
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one of them.
    EXPECT_EQ(utf8ToAnsi("a\xff" "b"), "a?b"); // ill-formed input
    EXPECT_EQ(utf8ToAnsi("\xe9t\xe9"), "?t?");
}

TEST(AnsiText, AgreesWithTheIcuConverterOnTheWholeBmp)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // ICU would otherwise put its own substitute byte, not a question mark, for a character the
    // page lacks.
    ucnv_setSubstChars(converter, "?", 1, &status);
    // UChar has 16 bits, so the step after 0xFFFF wraps to 0 and ends the loop; U+0000 itself is
    // not compared.
    for (UChar c = 1; c != 0; ++c) {
        // A lone surrogate is no character and has no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        char expected[8];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(converter, expected, sizeof expected, &c, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        char utf8[4];
        // UTF-8 is built by hand so that the input owes nothing to the code under test: U+20AC
        // takes 3 bytes, E2 82 AC.
        const int len = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (len == 1) {
            utf8[0] = static_cast<char>(c);
        } else if (len == 2) {
            utf8[0] = static_cast<char>(0xC0 | (c >> 6));
            utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8[0] = static_cast<char>(0xE0 | (c >> 12));
            utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
        }
        // ICU drops the invisible default-ignorable characters; we mark them as
        // every other missing character.
        const std::string want = n == 0 ? "?" : std::string(expected, n);
        ASSERT_EQ(utf8ToAnsi(std::string_view(utf8, len)), want) << int(c);
    }
    ucnv_close(converter);
}

TEST(AnsiText, Utf8Validation)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("L\u00e9gumes \u20ac \U0001F600"));
    EXPECT_FALSE(isValidUtf8("L\xe9gumes"));      // Windows-1252 text
    EXPECT_FALSE(isValidUtf8("\xc3"));            // cut short
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));        // overlong
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));    // surrogate
    EXPECT_FALSE(isValidUtf8("\xf4\x90\x80\x80")); // above U+10FFFF
}

} // namespace
