#pragma once
// The kernel lock that keeps the program and the data-file tool from writing
// one data folder at the same time. It is taken on the folder itself (flock
// on a descriptor of it, through a symbolic link to it as well), so no
// environment variable, temporary folder or path spelling changes which lock
// two processes meet, and nothing is written into the folder. The program
// holds it exclusively while it runs; the tool holds it shared while it
// writes, so several tools may run together but none beside the program. The
// kernel drops it with its process: a crash leaves nothing to clean up.
#include <string>

namespace filbrac::data {

// What the tool says when the program holds the folder it would write into.
inline constexpr const char* programHoldsFolderMessage =
    "Filbrac est ouvert sur ce dossier de donn\u00e9es : fermez-le avant de modifier ses fichiers.";

class FolderLock {
public:
    enum class Mode { Exclusive, Shared };
    enum class State {
        Held,          // this process holds the folder
        HeldElsewhere, // another process holds it in a way that excludes this one
        Unlockable,    // the folder cannot be locked (a file system without locks); error() says why
    };

    // Tries once, without waiting, to lock `folder`, or the nearest folder
    // above it that exists when it does not exist yet (the program makes its
    // data folder first; a tool has nothing to write in a missing one).
    FolderLock(const std::string& folder, Mode mode);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries again after HeldElsewhere; returns the new state.
    State retry();

    State state() const { return m_state; }
    // The system's error number when Unlockable.
    int error() const { return m_error; }
    // The folder actually locked (or meant to be).
    const std::string& folder() const { return m_folder; }
    // A one-line warning for an Unlockable folder, in the program's language.
    std::string unlockableWarning() const;

private:
    void tryLock();

    std::string m_folder;
    Mode m_mode;
    int m_fd = -1;
    State m_state = State::Unlockable;
    int m_error = 0;
};

} // namespace filbrac::data
