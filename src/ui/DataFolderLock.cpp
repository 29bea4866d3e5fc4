#include "DataFolderLock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace filbrac::ui {

namespace {

// How long a later copy waits for a holder that is starting or ending.
constexpr int answerWaitMs = 5000;
constexpr int retryPauseMs = 50;

// A folder only this user can enter: the lock and the socket are safe there.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

// The folder with symbolic links resolved; the part that does not exist yet
// is kept as written below its nearest existing parent.
QString canonicalFolder(const QString& folder)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QString rest;
    for (;;) {
        if (const QString canonical = QFileInfo(path).canonicalFilePath(); !canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            return QDir::cleanPath(path + rest);
        rest = path.mid(slash) + rest;
        path.truncate(slash);
    }
}

bool fillAddress(sockaddr_un& address, const QByteArray& path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Connecting is the request: the holder shows its window for each connection.
bool askHolderToShow(const QByteArray& socketPath)
{
    sockaddr_un address;
    if (!fillAddress(address, socketPath))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    // A full backlog is a holder that is alive and has requests waiting.
    const bool reached = result == 0 || errno == EAGAIN;
    ::close(fd);
    return reached;
}

} // namespace

QString userRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        return QString::fromLocal8Bit(runtime);
    // Without one, a private folder of our own under the temporary folder.
    const QByteArray fallback =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/filbrac-runtime-") + QString::number(::geteuid()));
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

QString lockNameFor(const QString& dataFolder)
{
    const QByteArray digest = QCryptographicHash::hash(canonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("filbrac-") + QString::fromLatin1(digest.toHex().left(16));
}

struct DataFolderLock::Impl {
    State state = State::Unavailable;
    int lockFd = -1;
    int listenFd = -1;
    QByteArray socketPath;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> show;
    bool showWaiting = false;

    void listen()
    {
        sockaddr_un address;
        if (!fillAddress(address, socketPath))
            return;
        // Left by a copy that crashed: the lock says no one else uses it.
        ::unlink(socketPath.constData());
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd < 0)
            return;
        if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(listenFd, 16) != 0) {
            ::close(listenFd);
            listenFd = -1;
            return;
        }
        notifier = std::make_unique<QSocketNotifier>(listenFd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { takeRequests(); });
    }

    void takeRequests()
    {
        bool any = false;
        for (int client; (client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0 || errno == EINTR;) {
            if (client >= 0) {
                ::close(client);
                any = true;
            }
        }
        if (!any)
            return;
        if (show)
            show();
        else
            showWaiting = true;
    }
};

DataFolderLock::DataFolderLock(const QString& dataFolder, const QString& runtimeFolder)
    : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    if (runtimeFolder.isEmpty())
        return;
    const QString base = runtimeFolder + u'/' + lockNameFor(dataFolder);
    d.socketPath = QFile::encodeName(base + QStringLiteral(".socket"));
    d.lockFd = ::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (d.lockFd < 0)
        return;
    // The kernel drops a lock with its process, so a crashed copy's lock is free.
    const QDeadlineTimer deadline(answerWaitMs);
    for (;;) {
        if (::flock(d.lockFd, LOCK_EX | LOCK_NB) == 0) {
            d.state = State::Held;
            d.listen();
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        // A holder that never answers still runs on the folder.
        if (askHolderToShow(d.socketPath) || deadline.hasExpired()) {
            d.state = State::HeldElsewhere;
            break;
        }
        QThread::msleep(retryPauseMs);
    }
    ::close(d.lockFd);
    d.lockFd = -1;
}

DataFolderLock::~DataFolderLock()
{
    Impl& d = *m_impl;
    d.notifier.reset();
    if (d.listenFd >= 0) {
        ::close(d.listenFd);
        ::unlink(d.socketPath.constData());
    }
    if (d.lockFd >= 0)
        ::close(d.lockFd);
}

DataFolderLock::State DataFolderLock::state() const
{
    return m_impl->state;
}

void DataFolderLock::onShowRequested(std::function<void()> show)
{
    Impl& d = *m_impl;
    d.show = std::move(show);
    if (d.showWaiting && d.show) {
        d.showWaiting = false;
        d.show();
    }
}

void bringToFront(QWidget* window)
{
    if (window && window->isVisible()) {
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
    }
    // A modal window (an editor, a question) stays above the window it blocks.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace filbrac::ui
