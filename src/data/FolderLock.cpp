#include "FolderLock.h"

#include "SystemErrorText.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace filbrac::data {

namespace {

namespace fs = std::filesystem;

// A folder not made yet is guarded by the nearest one above it, so that a
// later start meets the same lock before and after the folder appears below.
std::string nearestExistingFolder(const std::string& folder)
{
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(folder), ec).lexically_normal();
    if (ec)
        path = fs::path(folder);
    while (path.has_relative_path() && !fs::is_directory(path, ec)) {
        if (path.filename().empty())   // a trailing separator
            path = path.parent_path();
        path = path.parent_path();
    }
    return path.string();
}

} // namespace

FolderLock::FolderLock(const std::string& folder, Mode mode)
    : m_folder(nearestExistingFolder(folder))
    , m_mode(mode)
{
    // A descriptor of the folder itself; opening follows a symbolic link, so
    // a data folder that is a link into a synced folder locks that folder.
    m_fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    tryLock();
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderLock::tryLock()
{
    int result;
    do
        result = ::flock(m_fd, (m_mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_state = State::Held;
        m_error = 0;
    } else if (errno == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
        m_error = 0;
    } else {
        // ENOLCK, EOPNOTSUPP, or a network file system that locks only files open for writing.
        m_state = State::Unlockable;
        m_error = errno;
    }
}

FolderLock::State FolderLock::retry()
{
    if (m_fd >= 0 && m_state == State::HeldElsewhere)
        tryLock();
    return m_state;
}

std::string FolderLock::unlockableWarning() const
{
    return "Le dossier de donn\u00e9es \u00ab " + m_folder + " \u00bb ne peut pas \u00eatre verrouill\u00e9 ("
           + systemErrorText(m_error) + ") : rien n'emp\u00eache un autre programme de modifier ses fichiers en m\u00eame temps.";
}

} // namespace filbrac::data
