#include "Trash.h"

#include "Errors.h"
#include "PosixFiles.h"
#include "SystemErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>   // renameat2, RENAME_NOREPLACE
#include <cstdlib>  // realpath
#include <array>
#include <functional>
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

// The trash's two folders, made when missing and open for writing.
std::optional<TrashRefusal> prepare(const QByteArray& root)
{
    for (const char* part : {"files", "info"}) {
        const QByteArray folder = join(root, part);
        if (const auto failed = filbrac::data::makePrivateFolders(folder.toStdString()))
            return refusal(QByteArray::fromStdString(failed->path), failed->error);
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

// Puts a copy of the regular file `from` at `to`, made exclusively and on
// disk before it returns, since the caller then renames a new file over
// `from`; returns an errno.
int copyFile(const QByteArray& from, const QByteArray& to, mode_t mode)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return errno;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        if (!filbrac::data::writeAll(out, std::string_view(buffer.data(), std::size_t(got)))) {
            error = errno;
            break;
        }
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error != 0) {
        ::unlink(to.constData());
        return error;
    }
    const int folder = ::open(parentOf(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);   // its name as well; best effort
        ::close(folder);
    }
    return 0;
}

// Puts a second name for `from` at `to` (EEXIST when taken), leaving `from`
// in place: a hard link where the file system allows one, else a copy (a
// link itself for a symbolic link).
int linkOrCopy(const QByteArray& from, const QByteArray& to)
{
    if (::link(from.constData(), to.constData()) == 0)
        return 0;
    if (errno == EEXIST || errno == ENOENT || errno == ENOTDIR || errno == ENOSPC || errno == EDQUOT || errno == EROFS)
        return errno;
    // Another mount of the disk, a file system without hard links, or a
    // file of another user that protected links refuse.
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(qsizetype(st.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from.constData(), target.data(), std::size_t(target.size()));
        if (length < 0)
            return errno;
        target.truncate(length);
        return ::symlink(target.constData(), to.constData()) == 0 ? 0 : errno;
    }
    return copyFile(from, to, st.st_mode);
}

using Placing = std::function<int(const QByteArray& from, const QByteArray& to)>;

// The entry first, made exclusively so that its name is ours, then the file
// under the same name; the entry goes again when placing the file fails.
std::optional<TrashRefusal> putIn(const TrashFolder& trash, const QByteArray& original, const Placing& place,
                                  TrashedCopy* placed = nullptr)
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
        const bool written = filbrac::data::writeAll(fd, std::string_view(entry.constData(), std::size_t(entry.size())));
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(infoPath.constData());
            return refusal(infoFolder, error);
        }
        const int error = place(original, join(filesFolder, candidate));
        if (error == 0) {
            if (placed)
                *placed = {join(filesFolder, candidate), infoPath};
            return std::nullopt;
        }
        ::unlink(infoPath.constData());
        if (error != EEXIST && error != ENOTEMPTY)
            return refusal(filesFolder, error);
    }
    return refusal(filesFolder, EEXIST);
}

} // namespace

namespace {

QByteArray nearestExisting(QByteArray path)
{
    struct stat st {};
    while (::stat(path.constData(), &st) != 0 && path != "/")
        path = parentOf(path);
    return path;
}

// Whether two paths (or their nearest existing parents) lie on one mount:
// the kernel's mount id where it gives one, else the mounts' top folders.
bool sameMount(const QByteArray& a, const QByteArray& b)
{
    const QByteArray first = nearestExisting(a);
    const QByteArray second = nearestExisting(b);
    struct statx x {};
    struct statx y {};
    if (::statx(AT_FDCWD, first.constData(), 0, STATX_MNT_ID, &x) == 0
        && ::statx(AT_FDCWD, second.constData(), 0, STATX_MNT_ID, &y) == 0 && (x.stx_mask & STATX_MNT_ID)
        && (y.stx_mask & STATX_MNT_ID))
        return x.stx_mnt_id == y.stx_mnt_id;
    return QStorageInfo(QFile::decodeName(first)).rootPath() == QStorageInfo(QFile::decodeName(second)).rootPath();
}

// Where a file goes: its path with the folder's links resolved, and the
// trashes to try in turn.
struct Destination {
    QByteArray original;
    std::optional<TrashFolder> home;   // the home trash, when on the file's disk
    std::optional<TrashFolder> disk;   // that disk's own trash
    TrashRefusal why;                  // why there is no trash at all
};

std::optional<Destination> locate(const QString& path, TrashRefusal& refused)
{
    const QByteArray absolute = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    struct stat file {};
    if (::lstat(absolute.constData(), &file) != 0) {
        refused = refusal(absolute, errno);
        return std::nullopt;
    }
    // The folder with its links resolved, so the entry names where the file
    // really was and the disk's top folder is a prefix of it; the last part
    // stays as it is, since a link is trashed itself.
    const std::unique_ptr<char, decltype(&std::free)> folder(::realpath(parentOf(absolute).constData(), nullptr), &std::free);
    if (!folder) {
        refused = refusal(parentOf(absolute), errno);
        return std::nullopt;
    }
    Destination d;
    d.original = join(QByteArray(folder.get()), nameOf(absolute));
    const QByteArray home = dataHome();
    dev_t homeDevice{};
    // The same disk seen through another mount point cannot take a link or
    // a move into the home trash: that mount's own trash can.
    if (!home.isEmpty() && deviceOf(join(home, "Trash"), homeDevice) && homeDevice == file.st_dev
        && sameMount(join(home, "Trash"), parentOf(d.original)))
        d.home = TrashFolder{join(home, "Trash"), {}};
    if (!d.home)
        d.disk = diskTrash(d.original, d.why);
    return d;
}

// Whether the trash folder takes new entries now.
std::optional<TrashRefusal> ready(const TrashFolder& trash)
{
    if (std::optional<TrashRefusal> failed = prepare(trash.root))
        return failed;
    for (const char* part : {"files", "info"}) {
        const QByteArray folder = join(trash.root, part);
        if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return refusal(folder, errno);
    }
    return std::nullopt;
}

} // namespace

std::optional<TrashRefusal> moveToTrash(const QString& path)
{
    TrashRefusal refused;
    std::optional<Destination> d = locate(path, refused);
    if (!d)
        return refused;
    if (d->home) {
        std::optional<TrashRefusal> failed = putIn(*d->home, d->original, moveWithoutReplacing);
        // The same disk seen through another mount point cannot take it: that
        // mount's own trash can.
        if (!failed || failed->error != EXDEV)
            return failed;
        d->disk = diskTrash(d->original, d->why);
    }
    if (d->disk)
        return putIn(*d->disk, d->original, moveWithoutReplacing);
    return d->why;
}

void moveToTrashOrRaise(const QString& path)
{
    if (const auto refusal = moveToTrash(path))
        throw filbrac::data::FileError("Impossible de mettre \"" + path.toStdString() + "\" \u00e0 la corbeille : "
                                       + filbrac::data::systemErrorText(refusal->error));
}

std::optional<TrashRefusal> checkTrash(const QString& path)
{
    TrashRefusal refused;
    const std::optional<Destination> d = locate(path, refused);
    if (!d)
        return refused;
    if (d->home)
        return ready(*d->home);
    if (d->disk)
        return ready(*d->disk);
    return d->why;
}

std::variant<TrashedCopy, TrashRefusal> keepInTrash(const QString& path)
{
    TrashRefusal refused;
    const std::optional<Destination> d = locate(path, refused);
    if (!d)
        return refused;
    TrashedCopy placed;
    const std::optional<TrashFolder> trash = d->home ? d->home : d->disk;
    if (!trash)
        return d->why;
    if (std::optional<TrashRefusal> failed = putIn(*trash, d->original, linkOrCopy, &placed))
        return *failed;
    return placed;
}

void withdrawFromTrash(const TrashedCopy& copy)
{
    ::unlink(copy.file.constData());
    ::unlink(copy.entry.constData());
}

} // namespace filbrac::shellops
