#pragma once
// The system's text for a failed open, create or write, worded as a French
// system words it, for the file errors' second half.
#include <string>

namespace filbrac {

// `folderMissing` tells a missing file (ENOENT) from a missing folder.
std::string systemErrorText(int error, bool folderMissing);

} // namespace filbrac
