#pragma once
// Windows-1252 stands for the ANSI code page of stored texts.
#include <string>
#include <string_view>

namespace filbrac {

// UTF-8 to Windows-1252; a character the code page lacks becomes '?'.
std::string utf8ToAnsi(std::string_view utf8);
// Windows-1252 to UTF-8; never fails (undefined bytes map as ICU maps them).
std::string ansiToUtf8(std::string_view ansi);
// True when the bytes form valid UTF-8.
bool isValidUtf8(std::string_view bytes);

} // namespace filbrac
