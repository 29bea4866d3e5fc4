#include "FolderCopy.h"

#include "CopyProgress.h"
#include "MessageBoxes.h"
#include "SystemErrorText.h"
#include "Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>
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
// ends early, so nothing half-written stays behind.
class PendingFiles {
public:
    PendingFiles() = default;
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;
    ~PendingFiles()
    {
        for (const Written& file : m_files)
            if (!file.temporary.isEmpty())
                ::unlink(file.temporary.constData());
    }
    Written& add(Written file) { return m_files.emplace_back(std::move(file)); }
    std::vector<Written>& files() { return m_files; }

private:
    std::vector<Written> m_files;
};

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

    const QFileInfo targetInfo(step.target);
    QByteArray temporary = QFile::encodeName(targetInfo.path() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    FileDescriptor out(::mkstemp(temporary.data()));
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
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.get(), buffer.data() + written, std::size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return Failure{step.target, errno};
            written += put;
        }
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

std::optional<Failure> putInPlace(Written& file)
{
    const QByteArray target = QFile::encodeName(file.target);
    struct stat existing {};
    // The replaced file is kept for undo; one that no trash takes is not replaced.
    if (::lstat(target.constData(), &existing) == 0) {
        if (std::optional<TrashRefusal> refused = moveToTrash(file.target))
            return Failure{file.target, refused->error, false, refused->path};
    }
    if (::rename(file.temporary.constData(), target.constData()) != 0)
        return Failure{file.target, errno};
    file.temporary.clear();
    return std::nullopt;
}

} // namespace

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

    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(destination).toStdString(), ec);
    if (ec)
        return reportFailure(QStringLiteral("Impossible de cr\u00e9er le dossier"), destination, ec.value());

    const QString target = QDir::cleanPath(destination + u'/' + name);
    const std::vector<Step> steps = plan(realSource, target);
    qint64 total = 0;
    for (const Step& step : steps)
        total += step.size;
    CopyProgress progress(total, target);
    PendingFiles pending;
    const QString cannotCopy = QStringLiteral("Impossible de copier");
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
    for (Written& file : pending.files())
        if (std::optional<Failure> failure = putInPlace(file))
            return reportFailure(cannotCopy, *failure);
    return CopyDone;
}

} // namespace filbrac::shellops
