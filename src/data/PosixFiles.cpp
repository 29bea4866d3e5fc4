/*
 * Carries out three independent file-system steps that share no state: writing a buffer to a
 * descriptor, resolving a folder's path and making missing folders. Both folder functions climb
 * towards the root until they meet something that exists, then put the missing names back below
 * it.
 */
#include "PosixFiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace filbrac::data {

namespace fs = std::filesystem;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write may take only part of the buffer, so the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string canonicalFolder(const std::string& folder)
{
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(folder), ec).lexically_normal();
    if (ec)
        path = fs::path(folder).lexically_normal();
    if (path.has_relative_path() && path.filename().empty())   // a trailing separator
        path = path.parent_path();
    // With only /a present, /a/b/c takes two climbs: rest becomes "c", then "b/c", and joins the
    // resolved /a. The root ends the loop even if it cannot be resolved.
    fs::path rest;
    for (;;) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (resolved || !path.has_relative_path()) {
            const fs::path found = resolved ? fs::path(resolved.get()) : path;
            return rest.empty() ? found.string() : (found / rest).lexically_normal().string();
        }
        rest = rest.empty() ? path.filename() : path.filename() / rest;
        path = path.parent_path();
    }
}

std::optional<FolderFailure> makePrivateFolders(const std::string& folder)
{
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::nullopt : std::optional(FolderFailure{folder, ENOTDIR});
    if (errno != ENOENT)
        return FolderFailure{folder, errno};
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (std::optional<FolderFailure> above = makePrivateFolders(folder.substr(0, slash)))
            return above;
    // EEXIST counts as success: another program may have made the folder since the stat, and
    // "/a/b/" finds /a/b already made by its own recursive call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return FolderFailure{folder, errno};
    return std::nullopt;
}

} // namespace filbrac::data
