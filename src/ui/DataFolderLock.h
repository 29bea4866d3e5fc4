#pragma once
// One running copy of the program per data folder. The first copy started on
// a folder holds the kernel lock on the folder itself (FolderLock.h), which
// the data-file tool meets as well, and listens on an abstract local socket
// named from the user and a hash of the folder's canonical path. A later
// copy on the same folder finds the lock held, connects to that socket, which
// asks the first copy to bring its window to the front, and ends. Each side
// checks that the other runs as the same user. Neither the lock nor the
// socket depends on an environment variable or on a folder that another
// user could make first, and an abstract name has no path length to exceed.
// The lock goes with the process that holds it, so one left by a copy that
// crashed is simply taken; other data folders have other locks and run side
// by side. Nothing is written into the data folder, which backups copy.
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace filbrac::ui {

// The name shared by a data folder's copies: "filbrac-" and 16 hex digits of
// a hash of the folder's canonical path (of its nearest existing parent, with
// the rest appended, when the folder does not exist yet).
QString lockNameFor(const QString& dataFolder);

// The abstract socket's name (without its leading NUL byte): "filbrac-UID-"
// and the hash of lockNameFor.
QByteArray showSocketNameFor(const QString& dataFolder);

class DataFolderLock {
public:
    enum class State {
        Held,          // this copy runs on the folder
        HeldElsewhere, // another running copy has it (and was asked to show itself)
        Busy,          // something holds it and never answered: the data-file tool, or a copy that hangs
        Unavailable,   // the folder cannot be locked: the program runs unguarded, with a warning
    };

    // Takes the lock for `dataFolder`, or asks the copy that holds it to show
    // itself. A holder still starting (or ending) gets a few seconds to answer.
    // A missing folder is made first, private to the user (0700), so that the
    // lock is the folder's own whether a restore has made it yet or not.
    explicit DataFolderLock(const QString& dataFolder);
    // Releases the lock and stops listening.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const;
    // Unavailable: why, as the warning shown to the user; Busy: the refusal.
    QString message() const;
    // Held: `show` runs from the event loop each time a later copy starts.
    void onShowRequested(std::function<void()> show);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Brings a main window to the front: out of its minimised state, raised and
// activated, with the modal window it may be showing above it.
void bringToFront(QWidget* window);

} // namespace filbrac::ui
