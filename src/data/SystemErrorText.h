#pragma once
// The system's text for a failed file operation, as a French system words it,
// whatever the machine's language.
#include <string>

namespace filbrac::data {

// `error` is an errno value; `folderMissing` tells a missing file from a
// missing folder on the way to it (ENOENT covers both).
std::string systemErrorText(int error, bool folderMissing = false);

} // namespace filbrac::data
