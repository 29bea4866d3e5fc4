#pragma once
// Windows-1252 stands for the ANSI code page of stored texts.
#include <string>
#include <string_view>

namespace filbrac::data {

// UTF-8 to Windows-1252; a character the code page lacks becomes '?'.
std::string utf8ToAnsi(std::string_view utf8);
// Windows-1252 to UTF-8; never fails (the five bytes the page leaves undefined,
// 81 8D 8F 90 9D, map to the C1 controls U+0081... as ICU maps them).
std::string ansiToUtf8(std::string_view ansi);
// Windows-1252 to UTF-16 (every byte is one UTF-16 unit).
std::u16string ansiToUtf16(std::string_view ansi);
// One Windows-1252 byte as its UTF-16 unit.
char16_t ansiCharToUtf16(unsigned char byte);
// True when the bytes form valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// A character that no XML data file can hold: below U+0020, other than tab,
// line feed and carriage return.
constexpr bool isUnwritableControl(char ch)
{
    return static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r';
}
// The first such character of `text`, std::string_view::npos when none.
inline std::size_t findUnwritableControl(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isUnwritableControl(text[i]))
            return i;
    return std::string_view::npos;
}

} // namespace filbrac::data
