#include "DataFolderLock.h"

#include "FolderLock.h"
#include "PosixFiles.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace filbrac::ui {

namespace {

using filbrac::data::FolderLock;

// How long a later copy waits for a holder that is starting or ending.
constexpr int answerWaitMs = 5000;
constexpr int retryPauseMs = 50;

// An abstract address: a NUL byte, then the name, counted by the length.
socklen_t fillAddress(sockaddr_un& address, const QByteArray& name)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
}

// Abstract names are open to every user of the machine: only one of ours counts.
bool peerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Connecting is the request: the holder shows its window for each connection.
bool askHolderToShow(const QByteArray& socketName)
{
    sockaddr_un address;
    const socklen_t size = fillAddress(address, socketName);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), size);
    while (result != 0 && errno == EINTR);
    // Only a connection tells who listens: a full backlog (EAGAIN) may be
    // another user's socket under this name, or a holder that takes no
    // request; both are retried, then named as busy.
    const bool reached = result == 0 && peerIsThisUser(fd);
    ::close(fd);
    return reached;
}

} // namespace

QString lockNameFor(const QString& dataFolder)
{
    const std::string canonical = filbrac::data::canonicalFolder(QFile::encodeName(dataFolder).toStdString());
    const QByteArray digest = QCryptographicHash::hash(QFile::decodeName(QByteArray::fromStdString(canonical)).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("filbrac-") + QString::fromLatin1(digest.toHex().left(16));
}

QByteArray showSocketNameFor(const QString& dataFolder)
{
    return "filbrac-" + QByteArray::number(::geteuid()) + '-' + lockNameFor(dataFolder).mid(8).toLatin1();
}

struct DataFolderLock::Impl {
    State state = State::Unavailable;
    QString message;
    std::unique_ptr<FolderLock> lock;
    int listenFd = -1;
    QByteArray socketName;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> show;
    bool showWaiting = false;

    void listen()
    {
        sockaddr_un address;
        const socklen_t size = fillAddress(address, socketName);
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd < 0)
            return;
        // A name taken by another user only costs the later copies their
        // request: they still find the lock held and end.
        if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(listenFd, 16) != 0) {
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
                any = any || peerIsThisUser(client);
                ::close(client);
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

DataFolderLock::DataFolderLock(const QString& dataFolder)
    : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    // The lock is the folder's own, so the folder is made first when missing:
    // a start before a restore makes it and one after meets the same lock.
    // Private, since whoever can open it can hold its lock.
    const std::string folder = QFile::encodeName(dataFolder).toStdString();
    (void)filbrac::data::makePrivateFolders(folder);   // else the nearest folder above it is locked
    d.socketName = showSocketNameFor(dataFolder);
    d.lock = std::make_unique<FolderLock>(folder, FolderLock::Mode::Exclusive);
    // The kernel drops a lock with its process, so a crashed copy's lock is free.
    const QDeadlineTimer deadline(answerWaitMs);
    for (FolderLock::State state = d.lock->state();; state = d.lock->retry()) {
        if (state == FolderLock::State::Held) {
            d.state = State::Held;
            d.listen();
            return;
        }
        if (state == FolderLock::State::Unlockable) {
            d.message = QString::fromStdString(d.lock->unlockableWarning());
            std::fprintf(stderr, "%s\n", d.lock->unlockableWarning().c_str());
            d.lock.reset();
            return;
        }
        if (askHolderToShow(d.socketName)) {
            d.state = State::HeldElsewhere;
            d.lock.reset();
            return;
        }
        // Ending as if the holder had been shown would leave the user with
        // no window and no word: the data-file tool, or a copy that hangs,
        // still has the folder.
        if (deadline.hasExpired()) {
            d.state = State::Busy;
            d.message = QStringLiteral("Filbrac ne peut pas d\u00e9marrer : le dossier de donn\u00e9es \u00ab ")
                        + QDir::toNativeSeparators(dataFolder)
                        + QStringLiteral(" \u00bb est occup\u00e9 par un autre programme (filbrac-data, ou une copie "
                                         "de Filbrac qui ne r\u00e9pond pas). R\u00e9essayez dans un instant.");
            d.lock.reset();
            return;
        }
        QThread::msleep(retryPauseMs);
    }
}

DataFolderLock::~DataFolderLock()
{
    Impl& d = *m_impl;
    d.notifier.reset();
    if (d.listenFd >= 0)
        ::close(d.listenFd);
}

DataFolderLock::State DataFolderLock::state() const
{
    return m_impl->state;
}

QString DataFolderLock::message() const
{
    return m_impl->message;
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
