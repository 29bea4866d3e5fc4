// Files on disk with the data files' errors. A save never replaces a file in
// place: the bytes go to a temporary file in the same folder, are flushed to
// disk and then renamed over the old file.
//
// The temporary file is unnamed while it is written (O_TMPFILE) and gets a
// name only once whole, just before the rename, so that a killed write leaves
// nothing. Where the file system cannot make unnamed files, it is named from
// the start. Its name, "~syncthing~Produits.xml.filbrac-BOOT-PID-START-N.tmp",
// is one that the sync tools a data folder may live in never carry (Syncthing
// takes the prefix for its own temporary files whatever its system, Nextcloud
// and Dropbox skip "~*.tmp"), so another computer never sees it, and it names
// the writer: the system it runs on (BOOT, from the kernel's boot id), its
// process id and the time that process started, so that a later process
// given the same id is not taken for it. A write into a folder first removes
// the temporary files left there by writers that no longer run, under this
// name or the earlier ones. A data folder may be shared with another
// computer, whose processes cannot be looked up here: their files are taken
// as abandoned only once a day old, longer than any write takes.
#include "FileBytes.h"

#include "Errors.h"
#include "LargeMemory.h"
#include "PosixFiles.h"
#include "SystemErrorText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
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

bool hasNoWriteBits(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

constexpr std::string_view kTempStart = "~syncthing~";
constexpr std::string_view kTempMark = ".filbrac-";
constexpr std::string_view kTempEnd = ".tmp";

bool g_unnamedTemporaryFiles = true;
bool g_exchangeRename = true;
std::function<void(const std::string&)> g_beforeReplace;

// When the process started, in clock ticks since boot (/proc/PID/stat's
// 22nd field); nullopt when the process does not run or cannot be read.
std::optional<unsigned long long> processStartTime(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name, in parentheses, may itself hold blanks and ")".
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::size_t pos = close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (pos < stat.size() && stat[pos] == ' ')
            ++pos;
        const std::size_t end = std::min(stat.find(' ', pos), stat.size());
        if (field == 22) {
            unsigned long long start = 0;
            const auto [ptr, ec] = std::from_chars(stat.data() + pos, stat.data() + end, start);
            if (ec != std::errc() || ptr != stat.data() + end)
                return std::nullopt;
            return start;
        }
        pos = end;
    }
    return std::nullopt;
}

// Read once per process: a forked child is a writer of its own. The
// recovery copies are written from a thread of their own, beside the saves.
unsigned long long ownStartTime()
{
    static std::mutex guard;
    static pid_t readFor = 0;
    static unsigned long long start = 0;
    const std::lock_guard lock(guard);
    if (readFor != ::getpid()) {
        readFor = ::getpid();
        start = processStartTime(readFor).value_or(0);
    }
    return start;
}

// Signal 0 only asks whether the process exists; an id past any pid_t is none.
bool processRuns(unsigned long long pid)
{
    return pid > 0 && pid <= static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())
           && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool readNumber(std::string_view& text, unsigned long long& number)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || ptr == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    return true;
}

bool skip(std::string_view& text, char ch)
{
    if (text.empty() || text.front() != ch)
        return false;
    text.remove_prefix(1);
    return true;
}

// Whether the name is one of the program's temporary files whose writer no
// longer runs. A writer is taken as running whenever that cannot be told
// otherwise: its file is never removed under it.
bool isAbandonedTemporaryFile(std::string_view name, const struct stat& st)
{
    // Earlier versions named them like this one, with a leading "." instead of the prefix.
    const bool hidden = name.size() >= 2 && name.front() == '.';
    if (!hidden && !name.starts_with(kTempStart))
        return false;
    unsigned long long pid = 0;
    unsigned long long start = 0;
    unsigned long long attempt = 0;
    if (name.size() > kTempEnd.size() && name.substr(name.size() - kTempEnd.size()) == kTempEnd) {
        const std::size_t mark = name.rfind(kTempMark);
        if (mark == std::string_view::npos || mark == 0)
            return false;
        std::string_view rest = name.substr(mark + kTempMark.size(), name.size() - kTempEnd.size() - mark - kTempMark.size());
        const std::string_view boot = rest.substr(0, 8);
        if (boot.size() != 8 || !std::all_of(boot.begin(), boot.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        rest.remove_prefix(8);
        if (!skip(rest, '-'))
            return false;
        if (!readNumber(rest, pid) || !skip(rest, '-') || !readNumber(rest, start) || !skip(rest, '-')
            || !readNumber(rest, attempt) || !rest.empty())
            return false;
        if (boot != bootTag()) {
            constexpr time_t kDay = 24 * 60 * 60;
            return ::time(nullptr) - st.st_mtime > kDay;
        }
        if (!processRuns(pid))
            return true;
        const std::optional<unsigned long long> running = processStartTime(static_cast<long>(pid));
        return running && *running != start;
    }
    // Earlier still, ".Produits.xml.tmp-PID-N", without the start time:
    // removed only when no process has that id.
    if (!hidden)
        return false;
    constexpr std::string_view kOldMark = ".tmp-";
    const std::size_t mark = name.rfind(kOldMark);
    if (mark == std::string_view::npos || mark == 0)
        return false;
    std::string_view rest = name.substr(mark + kOldMark.size());
    if (!readNumber(rest, pid) || !skip(rest, '-') || !readNumber(rest, attempt) || !rest.empty())
        return false;
    return !processRuns(pid);
}

// Whether the file system refused an unnamed file as a kind of file it
// cannot make, rather than for a reason a named file would meet as well.
bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

} // namespace

// The first eight hex digits of this boot's id: the same for every process
// of one running system, another after a restart or on another computer.
const std::string& bootTag()
{
    static const std::string tag = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(in, id);
        std::string hex;
        for (const char c : id)
            if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8)
                hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        return hex.size() == 8 ? hex : std::string("00000000");
    }();
    return tag;
}

std::string temporaryFileName(const std::string& base, int attempt)
{
    return std::string(kTempStart) + base + std::string(kTempMark) + bootTag() + "-" + std::to_string(::getpid()) + "-"
           + std::to_string(ownStartTime()) + "-" + std::to_string(attempt) + std::string(kTempEnd);
}

void removeAbandonedTemporaryFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && entry->d_name[0] != kTempStart.front())
            continue;
        struct stat st{};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && isAbandonedTemporaryFile(entry->d_name, st))
            ::unlinkat(dirFd, entry->d_name, 0); // best effort: the write itself goes on
    }
    ::closedir(dir);
}

void useUnnamedTemporaryFiles(bool use)
{
    g_unnamedTemporaryFiles = use;
}

void useExchangeRename(bool use)
{
    g_exchangeRename = use;
}

void setBeforeReplaceHook(std::function<void(const std::string& target)> hook)
{
    g_beforeReplace = std::move(hook);
}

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
    removeAbandonedTemporaryFiles(folder);
    m_folder = folder;
    m_base = m_target.substr(folder.size() == 1 ? 1 : folder.size() + 1);
    // Naming the unnamed file goes through /proc (nameUnnamedFile).
    if (g_unnamedTemporaryFiles && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return;
        if (!unnamedFilesUnsupported(errno))
            throwCreateError(m_target, errno);
    }
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temp = folder + "/" + temporaryFileName(m_base, attempt);
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt > 100))
            throwCreateError(m_target, errno);
    }
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temp.empty())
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

void ReplacementFile::prepareCommit()
{
    if (::fsync(m_fd) != 0)
        throwCreateError(m_target, errno);
    if (m_keepMode)
        ::fchmod(m_fd, m_mode);
    if (m_temp.empty())
        nameUnnamedFile();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throwCreateError(m_target, errno);
    if (g_beforeReplace)
        g_beforeReplace(m_target);
}

void ReplacementFile::syncFolder() const
{
    const int folder = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder); // makes the rename itself durable; best effort
        ::close(folder);
    }
}

void ReplacementFile::commit()
{
    prepareCommit();
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        throwCreateError(m_target, errno);
    m_committed = true;
    syncFolder();
}

bool ReplacementFile::placeWhereMissing()
{
    if (::link(m_temp.c_str(), m_target.c_str()) == 0) {
        ::unlink(m_temp.c_str());
    } else if (errno == EEXIST) {
        return false;
    } else if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        // No hard links on this file system: a plain rename is what is left.
        throwCreateError(m_target, errno);
    }
    m_temp.clear();
    return true;
}

std::vector<std::string> ReplacementFile::commitExchanging()
{
    prepareCommit();
    for (int attempt = 0;; ++attempt) {
        if (attempt > 100)
            throwCreateError(m_target, EBUSY);
        if (g_exchangeRename) {
            if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) == 0) {
                m_replaced.push_back(m_temp);
                m_temp.clear();
                break;
            }
            const int error = errno;
            if (error == ENOENT) {
                if (placeWhereMissing())
                    break;
                continue;
            }
            if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
                throwCreateError(m_target, error);
        }
        // No exchange on this file system: the target moves aside, then the
        // new file is linked in its place, which fails rather than replace
        // a file that came in between; that one moves aside in turn.
        const std::string aside = m_folder + "/" + temporaryFileName(m_base + ".old", attempt);
        if (::rename(m_target.c_str(), aside.c_str()) == 0)
            m_replaced.push_back(aside);
        else if (errno != ENOENT)
            throwCreateError(m_target, errno);
        if (placeWhereMissing())
            break;
    }
    m_committed = true;
    syncFolder();
    std::vector<std::string> replaced;
    for (const std::string& path : m_replaced)
        replaced.push_back(readWholeFile(path));
    return replaced;
}

void ReplacementFile::removeReplaced()
{
    for (const std::string& path : m_replaced)
        ::unlink(path.c_str());
    m_replaced.clear();
}

void ReplacementFile::putBackReplaced()
{
    if (m_replaced.empty())
        return;
    const std::string last = m_replaced.back();
    m_replaced.pop_back();
    removeReplaced();
    if (::renameat2(AT_FDCWD, last.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) == 0)
        ::unlink(last.c_str());
    else if (::rename(last.c_str(), m_target.c_str()) != 0)
        throwCreateError(m_target, errno);
    syncFolder();
}

// Gives the whole, flushed unnamed file its temporary name. Linking through
// /proc/self/fd needs no privilege, unlike linkat's AT_EMPTY_PATH.
void ReplacementFile::nameUnnamedFile()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0;; ++attempt) {
        const std::string temp = m_folder + "/" + temporaryFileName(m_base, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temp = temp;
            return;
        }
        if (errno != EEXIST || attempt > 100)
            throwCreateError(m_target, errno);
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
