#include "FolderCopy.h"

#include "CopyProgress.h"
#include "FileBytes.h"
#include "MessageBoxes.h"
#include "PosixFiles.h"
#include "SystemErrorText.h"
#include "Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filbrac::shellops {

namespace {

struct Step {
    QString source;
    QString target;
    bool folder;
    qint64 size;
};

QString shown(const QString& path) { return QStringLiteral("\u00ab ") + QDir::toNativeSeparators(path) + QStringLiteral(" \u00bb"); }

QString reason(int error) { return QString::fromStdString(filbrac::data::systemErrorText(error)); }

void showCopyError(const QString& text)
{
    filbrac::widgets::messageDlg(copyErrorTitle, text, {filbrac::widgets::MsgButton::Ok}, filbrac::widgets::MsgIcon::Error);
}

int report(const QString& text)
{
    showCopyError(text);
    return CopyRefused;
}

int reportFailure(const QString& what, const QString& path, int error)
{
    showCopyError(what + u' ' + shown(path) + QStringLiteral(" : ") + reason(error) + u'.');
    return CopyFailed;
}

QString absoluteClean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The path with links resolved in the part of it that exists.
QString resolved(const QString& path)
{
    QString existing = path;
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

bool isSameOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder == QStringLiteral("/") ? folder : folder + QLatin1Char('/'));
}

// Everything below `source`, parents before their content.
std::vector<Step> plan(const QString& source, const QString& target)
{
    std::vector<Step> steps;
    const QFileInfo info(source);
    if (!info.isDir()) {
        steps.push_back({source, target, false, info.size()});
        return steps;
    }
    steps.push_back({source, target, true, 0});
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    std::vector<Step> below;
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString relative = entry.absoluteFilePath().mid(source.size());
        if (entry.isDir())
            below.push_back({entry.absoluteFilePath(), target + relative, true, 0});
        else if (entry.isFile())
            below.push_back({entry.absoluteFilePath(), target + relative, false, entry.size()});
    }
    std::sort(below.begin(), below.end(), [](const Step& a, const Step& b) { return a.target < b.target; });
    steps.insert(steps.end(), below.begin(), below.end());
    return steps;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Errors of one file copy: the path that failed and why; for a file that
// could not be put in the trash, the trash folder that refused it.
struct Failure {
    QString path;
    int error = 0;
    bool cancelled = false;
    QString trash = {};
};

std::function<void(const QString&)>& beforeEachReplace()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

int reportFailure(const QString& what, const Failure& failure)
{
    if (failure.trash.isEmpty())
        return reportFailure(what, failure.path, failure.error);
    showCopyError(QStringLiteral("Impossible de remplacer %1 : la corbeille %2 ne peut pas le recevoir (%3). "
                                 "L'ancien fichier reste en place et la copie s'arr\u00eate l\u00e0.")
                      .arg(shown(failure.path), shown(failure.trash), reason(failure.error)));
    return CopyFailed;
}

// A file written under a temporary name beside its target, waiting to be
// renamed into place; an empty `temporary` once it is there.
struct Written {
    QByteArray temporary;
    QString target;
};

// The files written so far; those not yet in place are removed when the copy
// ends early, or the program in the middle of it, so nothing half-written
// stays behind.
class PendingFiles {
public:
    PendingFiles() { running().push_back(this); }
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;
    ~PendingFiles()
    {
        removeAll();
        std::erase(running(), this);
    }
    Written& add(Written file) { return m_files.emplace_back(std::move(file)); }
    std::vector<Written>& files() { return m_files; }
    void removeAll()
    {
        for (Written& file : m_files)
            if (!file.temporary.isEmpty()) {
                ::unlink(file.temporary.constData());
                file.temporary.clear();
            }
    }
    // The copies going on, the innermost last (a copy's progress window serves the event loop).
    static std::vector<PendingFiles*>& running()
    {
        static std::vector<PendingFiles*> copies;
        return copies;
    }

private:
    std::vector<Written> m_files;
};

// A temporary name beside the target, made exclusively: one the sync tools
// skip and that a later write into the folder removes once this process is
// gone (FileBytes.h).
int createTemporary(const QFileInfo& target, QByteArray& temporary)
{
    const std::string folder = QFile::encodeName(target.path()).toStdString();
    const std::string base = QFile::encodeName(target.fileName()).toStdString();
    for (int attempt = 0;; ++attempt) {
        temporary = QByteArray::fromStdString(folder + "/" + filbrac::data::temporaryFileName(base, attempt));
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST || attempt > 100)
            return fd;
    }
}

// Writes the whole of the step's source to a temporary file beside its target.
std::optional<Failure> writeTemporary(const Step& step, CopyProgress& progress, PendingFiles& pending)
{
    struct stat existing {};
    if (::lstat(QFile::encodeName(step.target).constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return Failure{step.target, EISDIR};
    FileDescriptor in(::open(QFile::encodeName(step.source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return Failure{step.source, errno};

    QByteArray temporary;
    FileDescriptor out(createTemporary(QFileInfo(step.target), temporary));
    if (out.get() < 0)
        return Failure{step.target, errno};
    pending.add({temporary, step.target});

    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure{step.source, errno};
        if (got == 0)
            break;
        if (!filbrac::data::writeAll(out.get(), std::string_view(buffer.data(), std::size_t(got))))
            return Failure{step.target, errno};
        if (!progress.advance(got, step.source))
            return Failure{step.source, 0, true};
    }
    ::fchmod(out.get(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
    if (::close(out.release()) != 0)
        return Failure{step.target, errno};
    return std::nullopt;
}

// One flush of the destination's file system makes every written file
// durable before any is renamed into place (a flush per file costs far more).
std::optional<Failure> flushToDisk(const QString& destination)
{
    FileDescriptor folder(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::syncfs(folder.get()) != 0)
        return Failure{destination, errno};
    return std::nullopt;
}

// Puts the new file in place with one rename, so that the target always
// holds either its old or its new content. The old file reaches the trash
// first, as a second name, unless the user agreed to lose it; it leaves the
// trash again when the rename fails.
std::optional<Failure> putInPlace(Written& file, const std::set<QString>& withoutTrash)
{
    const QByteArray target = QFile::encodeName(file.target);
    struct stat existing {};
    std::optional<TrashedCopy> kept;
    if (::lstat(target.constData(), &existing) == 0 && !withoutTrash.count(file.target)) {
        std::variant<TrashedCopy, TrashRefusal> trashed = keepInTrash(file.target);
        if (const TrashRefusal* refused = std::get_if<TrashRefusal>(&trashed))
            return Failure{file.target, refused->error, false, refused->path};
        kept = std::get<TrashedCopy>(trashed);
    }
    if (beforeEachReplace())
        beforeEachReplace()(file.target);
    if (::rename(file.temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        if (kept)
            withdrawFromTrash(*kept);
        return Failure{file.target, error};
    }
    file.temporary.clear();
    return std::nullopt;
}

// The folder a path will be written in, or the nearest one above it that
// exists, and whether this user may make entries there.
std::optional<Failure> checkWritableFolder(const QString& path, std::set<QString>& checked)
{
    QString folder = QFileInfo(path).path();
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).path())
        folder = QFileInfo(folder).path();
    if (!checked.insert(folder).second)
        return std::nullopt;
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return Failure{folder, errno};
    return std::nullopt;
}

// Everything that can be known before writing: every source readable, every
// target's folder open to new entries, nothing in the way of a file or a
// folder; and, for each file the copy replaces, the trash that would refuse it.
std::optional<Failure> checkBeforeWriting(const std::vector<Step>& steps, std::vector<std::pair<QString, TrashRefusal>>& noTrash)
{
    std::set<QString> checkedFolders;
    for (const Step& step : steps) {
        struct stat existing {};
        const bool exists = ::lstat(QFile::encodeName(step.target).constData(), &existing) == 0;
        if (step.folder) {
            // A link to a folder is merged into, as the data folder may be one.
            struct stat followed {};
            if (exists && (::stat(QFile::encodeName(step.target).constData(), &followed) != 0 || !S_ISDIR(followed.st_mode)))
                return Failure{step.target, ENOTDIR};
            continue;
        }
        if (exists && S_ISDIR(existing.st_mode))
            return Failure{step.target, EISDIR};
        // Not held open: a copy may hold more files than a process may open.
        FileDescriptor in(::open(QFile::encodeName(step.source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (in.get() < 0)
            return Failure{step.source, errno};
        if (std::optional<Failure> failure = checkWritableFolder(step.target, checkedFolders))
            return failure;
        if (exists) {
            if (std::optional<TrashRefusal> refused = checkTrash(step.target))
                noTrash.emplace_back(step.target, *refused);
        }
    }
    return std::nullopt;
}

// One question for every file no trash takes: "&Non", the default, copies nothing.
bool acceptLosingReplacedFiles(const std::vector<std::pair<QString, TrashRefusal>>& noTrash)
{
    QStringList disks;
    for (const auto& [target, refused] : noTrash) {
        const QString disk = QDir::toNativeSeparators(QStorageInfo(QFileInfo(target).path()).rootPath());
        if (!disks.contains(disk))
            disks.push_back(disk);
    }
    const QString text = QStringLiteral("La corbeille n'est pas disponible sur \u00ab ")
                         + disks.join(QStringLiteral(" \u00bb, \u00ab "))
                         + QStringLiteral(" \u00bb : les fichiers remplac\u00e9s seront supprim\u00e9s d\u00e9finitivement. Continuer ?");
    using filbrac::widgets::MsgButton;
    return filbrac::widgets::messageDlg(QStringLiteral("Confirmer"), text, {MsgButton::Yes, MsgButton::No},
                                        filbrac::widgets::MsgIcon::Information, MsgButton::No)
        == MsgButton::Yes;
}

QString listed(const QStringList& paths)
{
    if (paths.isEmpty())
        return QStringLiteral("aucun");
    QStringList shownPaths;
    for (const QString& path : paths)
        shownPaths.push_back(shown(path));
    return shownPaths.join(QStringLiteral(", "));
}

// A failure once files are being put in place: the new file kept under its
// temporary name, and which of the copy's files are in place and which not.
int reportReplaceFailure(const Failure& failure, const Written& failed, const std::vector<Written>& files)
{
    QString text;
    if (failure.trash.isEmpty())
        text = QStringLiteral("Impossible de remplacer %1 : %2.").arg(shown(failure.path), reason(failure.error));
    else
        text = QStringLiteral("Impossible de remplacer %1 : la corbeille %2 ne peut pas le recevoir (%3). "
                              "L'ancien fichier reste en place.")
                   .arg(shown(failure.path), shown(failure.trash), reason(failure.error));
    text += QStringLiteral(" La nouvelle version est gard\u00e9e sous le nom %1.").arg(shown(QFile::decodeName(failed.temporary)));
    QStringList done;
    QStringList notDone;
    for (const Written& file : files)
        (file.temporary.isEmpty() ? done : notDone).push_back(file.target);
    text += QStringLiteral("\nFichiers remplac\u00e9s : %1.\nFichiers non remplac\u00e9s : %2.").arg(listed(done), listed(notDone));
    showCopyError(text);
    return CopyFailed;
}

} // namespace

void removeUnfinishedCopies()
{
    for (PendingFiles* copy : PendingFiles::running())
        copy->removeAll();
}

void setBeforeEachReplace(std::function<void(const QString& target)> hook)
{
    beforeEachReplace() = std::move(hook);
}

int CopiaTodo(const QString& Origen, const QString& Destino)
{
    if (Origen.isEmpty())
        return report(QStringLiteral("Impossible de copier : aucun fichier ni dossier source n'est indiqu\u00e9."));
    const QString source = absoluteClean(Origen);
    if (Destino.isEmpty())
        return report(QStringLiteral("Impossible de copier %1 : aucun dossier de destination n'est indiqu\u00e9.").arg(shown(source)));
    const QString destination = absoluteClean(Destino);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        return report(QStringLiteral("Impossible de copier %1 : ce fichier ou ce dossier est introuvable.").arg(shown(source)));
    if (QFileInfo::exists(destination) && !QFileInfo(destination).isDir())
        return report(QStringLiteral("Impossible de copier %1 dans %2 : la destination n'est pas un dossier.")
                          .arg(shown(source), shown(destination)));

    // The copy takes the name the source was given, also when that is a link;
    // the checks compare the folders the paths really lead to.
    const QString name = sourceInfo.fileName();
    const QString realSource = sourceInfo.canonicalFilePath();
    const QString realDestination = resolved(destination);
    const QString realTarget = QDir::cleanPath(realDestination + u'/' + name);
    if (realTarget == realSource || (sourceInfo.isDir() && isSameOrBelow(realDestination, realSource)))
        return report(QStringLiteral("Impossible de copier %1 dans %2 : un dossier ne peut pas \u00eatre copi\u00e9 sur "
                                     "lui-m\u00eame ni dans un dossier qu'il contient.")
                          .arg(shown(source), shown(destination)));

    const QString target = QDir::cleanPath(destination + u'/' + name);
    const std::vector<Step> steps = plan(realSource, target);
    const QString cannotCopy = QStringLiteral("Impossible de copier");
    std::vector<std::pair<QString, TrashRefusal>> noTrash;
    if (std::optional<Failure> failure = checkBeforeWriting(steps, noTrash))
        return reportFailure(cannotCopy, *failure);
    std::set<QString> withoutTrash;
    if (!noTrash.empty()) {
        if (!acceptLosingReplacedFiles(noTrash))
            return CopyCancelled;
        for (const auto& entry : noTrash)
            withoutTrash.insert(entry.first);
    }

    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(destination).toStdString(), ec);
    if (ec)
        return reportFailure(QStringLiteral("Impossible de cr\u00e9er le dossier"), destination, ec.value());
    qint64 total = 0;
    for (const Step& step : steps)
        total += step.size;
    CopyProgress progress(total, target);
    PendingFiles pending;
    for (const Step& step : steps) {
        if (step.folder) {
            std::filesystem::create_directories(QFile::encodeName(step.target).toStdString(), ec);
            if (ec)
                return reportFailure(QStringLiteral("Impossible de cr\u00e9er le dossier"), step.target, ec.value());
        } else if (std::optional<Failure> failure = writeTemporary(step, progress, pending)) {
            return failure->cancelled ? int(CopyCancelled) : reportFailure(cannotCopy, *failure);
        }
    }
    if (std::optional<Failure> failure = flushToDisk(destination))
        return reportFailure(cannotCopy + QStringLiteral(" vers"), *failure);
    for (Written& file : pending.files()) {
        if (std::optional<Failure> failure = putInPlace(file, withoutTrash)) {
            const int result = reportReplaceFailure(*failure, file, pending.files());
            // Kept for the user, who was told where it is.
            file.temporary.clear();
            return result;
        }
    }
    return CopyDone;
}

} // namespace filbrac::shellops
