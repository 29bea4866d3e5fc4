#pragma once
// The starter Data folder: a small catalogue of categories and products and
// an empty shopping list, written by the program's own packet writer.
#include <string>

namespace filbrac::data {

// Lays the starter Data folder at `dataFolder` (creating the folders above it)
// when nothing exists at that path yet, and tells whether it did: user data
// is never overwritten. The files are written in a hidden folder beside it
// and moved into place at once, so a half-written folder never passes for
// user data. Raises the file-creation error, and leaves nothing behind, when
// the folder or a file cannot be written.
bool layStarterData(const std::string& dataFolder);

} // namespace filbrac::data
