#pragma once
// Whole files in and out, with the data files' errors and safe save, for
// files that are not data packets (the data-file tool's CSV files).
#include <string>
#include <string_view>

namespace filbrac::data {

// The file's bytes; raises the file error ("Impossible d'ouvrir le fichier")
// when it cannot be read or is not a regular file.
std::string readFileBytes(const std::string& path);
// Replaces the file's content as a data file's save does: a temporary file
// beside it, flushed, then renamed over it. Raises the file-creation error
// and leaves the old file as it was when the write fails.
void replaceFileBytes(const std::string& path, std::string_view bytes);

} // namespace filbrac::data
