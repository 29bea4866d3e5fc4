#pragma once
// One running copy of the program per data folder. The first copy started on
// a folder holds a kernel lock on a file in the user's runtime folder, named
// from a hash of the data folder's canonical path, and listens on a local
// socket beside it. A later copy on the same folder finds the lock held,
// connects to that socket, which asks the first copy to bring its window to
// the front, and ends. The lock goes with the process that holds it, so one
// left by a copy that crashed is simply taken; other data folders have other
// names and run side by side. Nothing is kept in the data folder, which
// backups copy.
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace filbrac::ui {

// The user's runtime folder ($XDG_RUNTIME_DIR, else a private folder that Qt
// makes under the temporary folder); empty when there is none to use.
QString userRuntimeFolder();

// The name shared by a data folder's lock and socket: "filbrac-" and 16 hex
// digits of a hash of the folder's canonical path (of its nearest existing
// parent, with the rest appended, when the folder does not exist yet).
QString lockNameFor(const QString& dataFolder);

class DataFolderLock {
public:
    enum class State {
        Held,          // this copy runs on the folder
        HeldElsewhere, // another running copy has it (and was asked to show itself)
        Unavailable,   // no runtime folder or no lock file: the program runs unguarded
    };

    // Takes the lock for `dataFolder`, or asks the copy that holds it to show
    // itself. A holder still starting (or ending) gets a few seconds to answer.
    explicit DataFolderLock(const QString& dataFolder, const QString& runtimeFolder = userRuntimeFolder());
    // Releases the lock and removes the socket.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const;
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
