#include "FolderCopy.h"

#include "CopyProgress.h"
#include "MessageBoxes.h"
#include "SystemErrorText.h"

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

int report(const QString& text)
{
    filbrac::ui::messageDlg(copyErrorTitle, text, {filbrac::ui::MsgButton::Ok});
    return CopyRefused;
}

int reportFailure(const QString& what, const QString& path, int error)
{
    filbrac::ui::messageDlg(copyErrorTitle,
                            what + u' ' + shown(path) + QStringLiteral(" : ")
                                + QString::fromStdString(filbrac::systemErrorText(error)) + u'.',
                            {filbrac::ui::MsgButton::Ok});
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

// Errors of one file copy: the path that failed and why.
struct Failure {
    QString path;
    int error = 0;
    bool cancelled = false;
};

// Writes the whole of `source` to a temporary file beside `target`, then
// renames it into place; the replaced file goes to the trash first.
std::optional<Failure> copyFile(const Step& step, CopyProgress& progress)
{
    const QByteArray source = QFile::encodeName(step.source);
    const QByteArray target = QFile::encodeName(step.target);
    FileDescriptor in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return Failure{step.source, errno};

    const QFileInfo targetInfo(step.target);
    QByteArray temporary = QFile::encodeName(targetInfo.path() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    FileDescriptor out(::mkstemp(temporary.data()));
    if (out.get() < 0)
        return Failure{step.target, errno};
    auto fail = [&](const QString& path, int error, bool cancelled = false) {
        ::unlink(temporary.constData());
        return Failure{path, error, cancelled};
    };

    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(step.source, errno);
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.get(), buffer.data() + written, std::size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return fail(step.target, errno);
            written += put;
        }
        if (!progress.advance(got, step.source))
            return fail(step.source, 0, true);
    }
    ::fchmod(out.get(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
    if (::fsync(out.get()) != 0 || ::close(out.release()) != 0)
        return fail(step.target, errno);

    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(step.target, EISDIR);
        // Kept for undo where the desktop has a trash; else simply replaced.
        QFile::moveToTrash(step.target);
    }
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(step.target, errno);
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

    const QString realSource = sourceInfo.canonicalFilePath();
    const QString realDestination = resolved(destination);
    const QString realTarget = QDir::cleanPath(realDestination + u'/' + QFileInfo(realSource).fileName());
    if (realTarget == realSource || (sourceInfo.isDir() && isSameOrBelow(realDestination, realSource)))
        return report(QStringLiteral("Impossible de copier %1 dans %2 : un dossier ne peut pas \u00eatre copi\u00e9 sur "
                                     "lui-m\u00eame ni dans un dossier qu'il contient.")
                          .arg(shown(source), shown(destination)));

    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(destination).toStdString(), ec);
    if (ec)
        return reportFailure(QStringLiteral("Impossible de cr\u00e9er le dossier"), destination, ec.value());

    const std::vector<Step> steps = plan(realSource, QDir::cleanPath(destination + u'/' + QFileInfo(realSource).fileName()));
    qint64 total = 0;
    for (const Step& step : steps)
        total += step.size;
    CopyProgress progress(total, destination);
    for (const Step& step : steps) {
        if (step.folder) {
            std::filesystem::create_directories(QFile::encodeName(step.target).toStdString(), ec);
            if (ec)
                return reportFailure(QStringLiteral("Impossible de cr\u00e9er le dossier"), step.target, ec.value());
            continue;
        }
        if (std::optional<Failure> failure = copyFile(step, progress)) {
            if (failure->cancelled)
                return CopyCancelled;
            return reportFailure(QStringLiteral("Impossible de copier"), failure->path, failure->error);
        }
    }
    return CopyDone;
}

} // namespace filbrac::shellops
