#pragma once
// Plain file-system steps that the data files, the recovery copies, the
// trash, the folder copy and the data folder's lock share.
#include <optional>
#include <string>
#include <string_view>

namespace filbrac::data {

// Writes every byte, going on after interruptions; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes);

// The folder's absolute path with its symbolic links resolved. A folder
// that does not exist yet keeps the missing part as written, below its
// nearest existing parent resolved: the same folder gets the same path
// before and after it is made.
std::string canonicalFolder(const std::string& folder);

// A folder that could not be made: where, and the system's error number.
struct FolderFailure {
    std::string path;
    int error = 0;
};

// Makes `folder` and the folders missing above it, private to the user
// (0700); an existing folder is left as it is. Returns the failure, if any:
// something other than a folder in the way is ENOTDIR.
std::optional<FolderFailure> makePrivateFolders(const std::string& folder);

} // namespace filbrac::data
