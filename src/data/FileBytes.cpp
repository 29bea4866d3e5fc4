// Files on disk with the data files' errors. A save never replaces a file in
// place: the bytes go to a temporary file in the same folder, are flushed to
// disk and then renamed over the old file.
#include "FileBytes.h"

#include "Errors.h"
#include "LargeMemory.h"
#include "SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filbrac::data {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool folderMissing(const std::string& filePath)
{
    struct stat st{};
    return ::stat(folderOf(filePath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

[[noreturn]] void throwOpenError(const std::string& path, int error)
{
    throw FileError("Impossible d'ouvrir le fichier \"" + path + "\". "
                    + systemErrorText(error, error == ENOENT && folderMissing(path)));
}

[[noreturn]] void throwCreateError(const std::string& path, int error)
{
    throw FileError("Impossible de cr\u00e9er le fichier \"" + path + "\". "
                    + systemErrorText(error, error == ENOENT && folderMissing(path)));
}

// Only a regular file is a data file: a folder, a pipe or a device in its
// place is refused as access denied, before a read could wait or never end.
std::string readWholeFile(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throwOpenError(path, EACCES);
    // Non-blocking, so that a pipe put there since the check cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throwOpenError(path, errno);
    const int error = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EACCES);
    if (error != 0) {
        ::close(fd);
        throwOpenError(path, error);
    }
    // Read straight into the string, a piece at a time: each piece is
    // cleared by resize() while it is still in cache, just before the read
    // fills it. Room for the whole file is set aside first, and one byte
    // more, where the read finds the end.
    constexpr std::size_t kPiece = 256 * 1024;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
    preferHugePages(bytes.data(), bytes.capacity());
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.capacity())
            bytes.reserve(2 * done); // the file grew while it was read
        const std::size_t piece = std::min(kPiece, bytes.capacity() - done);
        bytes.resize(done + piece);
        const ssize_t n = ::read(fd, bytes.data() + done, piece);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int readError = errno;
            ::close(fd);
            throwOpenError(path, readError);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool hasNoWriteBits(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string expandedPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return absolute.lexically_normal().string();
}

ReplacementFile::ReplacementFile(std::string target) : m_target(std::move(target))
{
    const std::string folder = folderOf(m_target);
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        throwCreateError(m_target, errno);
    if (!S_ISDIR(st.st_mode))
        throwCreateError(m_target, ENOTDIR);
    // The write bits stand for the read-only mark, even for a user whom
    // permissions do not stop.
    if (hasNoWriteBits(st))
        throwCreateError(m_target, EACCES);
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || hasNoWriteBits(st))
            throwCreateError(m_target, EACCES);
        m_mode = st.st_mode & 07777;
        m_keepMode = true;
    }
    const std::string base = m_target.substr(folder.size() == 1 ? 1 : folder.size() + 1);
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temp = folder + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt > 100))
            throwCreateError(m_target, errno);
    }
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temp.c_str());
}

void ReplacementFile::write(std::string_view bytes)
{
    if (!writeAll(m_fd, bytes))
        throwCreateError(m_target, errno);
    // Starts the disk write now, while the rest is formatted, so that the
    // flush in commit() has less left to wait for.
    ::sync_file_range(m_fd, static_cast<off_t>(m_written), static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
    m_written += bytes.size();
}

void ReplacementFile::commit()
{
    if (::fsync(m_fd) != 0)
        throwCreateError(m_target, errno);
    if (m_keepMode)
        ::fchmod(m_fd, m_mode);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throwCreateError(m_target, errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        throwCreateError(m_target, errno);
    m_committed = true;
    const int folder = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder); // makes the rename itself durable; best effort
        ::close(folder);
    }
}

std::string readFileBytes(const std::string& path)
{
    return readWholeFile(expandedPath(path));
}

void replaceFileBytes(const std::string& path, std::string_view bytes)
{
    ReplacementFile file(expandedPath(path));
    file.write(bytes);
    file.commit();
}

} // namespace filbrac::data
