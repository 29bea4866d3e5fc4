#pragma once
// The copies that sync tools leave beside a file both computers changed:
// Syncthing's `Courses.sync-conflict-<date>-<device>.xml`, Nextcloud's
// `Courses (conflicted copy <date>).xml` and Dropbox's
// `Courses (<name>'s conflicted copy <date>).xml`.
#include <string_view>

namespace filbrac::data {

// Whether `fileName` (a name, no folder) is such a copy of the data file
// named `dataFileName` ("Courses.xml").
bool isConflictCopy(std::string_view fileName, std::string_view dataFileName);

} // namespace filbrac::data
