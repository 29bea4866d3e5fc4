#include "Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>   // renameat2, RENAME_NOREPLACE
#include <cstdlib>  // realpath
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filbrac::shellops {

namespace {

// A trash folder, and the folder its entries' `Path=` is relative to (empty:
// absolute paths, as in the home trash).
struct TrashFolder {
    QByteArray root;
    QByteArray base;
};

QByteArray join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

TrashRefusal refusal(const QByteArray& path, int error) { return {QFile::decodeName(path), error}; }

// $XDG_DATA_HOME when it is an absolute path (a relative one is to be
// ignored), else ~/.local/share; empty when the user has no home at all.
QByteArray dataHome()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry && entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
    }
    return home.startsWith('/') ? join(home, ".local/share") : QByteArray();
}

// The disk of `path`, or of the nearest folder above it that exists.
bool deviceOf(QByteArray path, dev_t& device)
{
    struct stat st {};
    while (::stat(path.constData(), &st) != 0) {
        if (path == "/")
            return false;
        path = parentOf(path);
    }
    device = st.st_dev;
    return true;
}

// Makes `path` and the folders missing above it, private to the user.
std::optional<TrashRefusal> makeFolders(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::nullopt : std::optional(refusal(path, ENOTDIR));
    if (errno != ENOENT || path == "/")
        return refusal(path, errno);
    if (std::optional<TrashRefusal> above = makeFolders(parentOf(path)))
        return above;
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return refusal(path, errno);
    return std::nullopt;
}

// The trash's two folders, made when missing and open for writing.
std::optional<TrashRefusal> prepare(const QByteArray& root)
{
    for (const char* part : {"files", "info"}) {
        const QByteArray folder = join(root, part);
        if (std::optional<TrashRefusal> failed = makeFolders(folder))
            return failed;
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0)
            return refusal(folder, errno);
        // The write bits stand for the read-only mark, even for a user whom
        // permissions do not stop.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return refusal(folder, EACCES);
    }
    return std::nullopt;
}

bool ownPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash of the disk that holds `original`: the administrator's shared
// `.Trash` (a real folder with the sticky bit) with a folder per user, else
// the user's own `.Trash-$uid` at the top of that disk.
std::optional<TrashFolder> diskTrash(const QByteArray& original, TrashRefusal& why)
{
    const QByteArray top = QFile::encodeName(QStorageInfo(QFile::decodeName(parentOf(original))).rootPath());
    if (top.isEmpty()) {
        why = refusal(parentOf(original), ENOENT);
        return std::nullopt;
    }
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = join(top, ".Trash");
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = join(shared, uid);
        ::mkdir(mine.constData(), 0700);
        if (ownPrivateFolder(mine))
            return TrashFolder{mine, top};
    }
    const QByteArray own = join(top, ".Trash-" + uid);
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        why = refusal(own, errno);
        return std::nullopt;
    }
    // Someone else's folder, or a link, in its place is not this user's trash.
    if (!ownPrivateFolder(own)) {
        why = refusal(own, EACCES);
        return std::nullopt;
    }
    return TrashFolder{own, top};
}

// The n-th name tried for `name`: itself, then "name (2).ext", ..., cut so
// that its entry's name ("….trashinfo") still fits the file system's limit.
QByteArray trashName(const QByteArray& name, int n)
{
    constexpr qsizetype longest = 255 - 10;   // NAME_MAX less ".trashinfo"
    const qsizetype dot = name.lastIndexOf('.');
    QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray ext = dot > 0 ? name.mid(dot) : QByteArray();
    const QByteArray count = n == 1 ? QByteArray() : " (" + QByteArray::number(n) + ')';
    const qsizetype room = longest - count.size() - ext.size();
    if (stem.size() > room) {
        qsizetype cut = room > 0 ? room : 1;
        while (cut > 1 && (uchar(stem[cut]) & 0xC0) == 0x80)   // not inside a UTF-8 character
            --cut;
        stem.truncate(cut);
    }
    QByteArray candidate = stem + count + ext;
    return candidate.size() > longest ? candidate.right(longest) : candidate;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// Moves `from` to `to` unless something is there already (EEXIST).
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace move.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// The entry first, made exclusively so that its name is ours, then the file
// under the same name; the entry goes again when the move fails.
std::optional<TrashRefusal> putIn(const TrashFolder& trash, const QByteArray& original)
{
    if (std::optional<TrashRefusal> failed = prepare(trash.root))
        return failed;
    const QByteArray infoFolder = join(trash.root, "info");
    const QByteArray filesFolder = join(trash.root, "files");
    const bool relative = !trash.base.isEmpty() && original.startsWith(join(trash.base, QByteArray()));
    const QByteArray path = relative ? original.mid(join(trash.base, QByteArray()).size()) : original;
    const QByteArray entry = "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate="
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
                             + '\n';
    const QByteArray name = nameOf(original);
    for (int n = 1; n <= 100000; ++n) {
        const QByteArray candidate = trashName(name, n);
        const QByteArray infoPath = join(infoFolder, candidate + ".trashinfo");
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return refusal(infoFolder, errno);
        const bool written = writeAll(fd, std::string_view(entry.constData(), std::size_t(entry.size())));
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(infoPath.constData());
            return refusal(infoFolder, error);
        }
        const int error = moveWithoutReplacing(original, join(filesFolder, candidate));
        if (error == 0)
            return std::nullopt;
        ::unlink(infoPath.constData());
        if (error != EEXIST && error != ENOTEMPTY)
            return refusal(filesFolder, error);
    }
    return refusal(filesFolder, EEXIST);
}

} // namespace

std::optional<TrashRefusal> moveToTrash(const QString& path)
{
    const QByteArray absolute = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    struct stat file {};
    if (::lstat(absolute.constData(), &file) != 0)
        return refusal(absolute, errno);
    // The folder with its links resolved, so the entry names where the file
    // really was and the disk's top folder is a prefix of it; the last part
    // stays as it is, since a link is trashed itself.
    const std::unique_ptr<char, decltype(&std::free)> folder(::realpath(parentOf(absolute).constData(), nullptr), &std::free);
    if (!folder)
        return refusal(parentOf(absolute), errno);
    const QByteArray original = join(QByteArray(folder.get()), nameOf(absolute));

    const QByteArray home = dataHome();
    dev_t homeDevice{};
    if (!home.isEmpty() && deviceOf(join(home, "Trash"), homeDevice) && homeDevice == file.st_dev) {
        const QByteArray homeTrash = join(home, "Trash");
        std::optional<TrashRefusal> failed = putIn({homeTrash, {}}, original);
        // The same disk seen through another mount point cannot take it: that
        // mount's own trash can.
        if (!failed || failed->error != EXDEV)
            return failed;
    }
    TrashRefusal why;
    if (std::optional<TrashFolder> trash = diskTrash(original, why))
        return putIn(*trash, original);
    return why;
}

} // namespace filbrac::shellops
