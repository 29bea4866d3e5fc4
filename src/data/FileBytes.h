#pragma once
// Files in and out with the data files' errors and safe save: whole files
// for those that are not data packets (the data-file tool's CSV files), and
// the replacement file that a table's save writes through.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace filbrac::data {

// The file's bytes; raises the file error ("Impossible d'ouvrir le fichier")
// when it cannot be read or is not a regular file.
std::string readFileBytes(const std::string& path);
// Replaces the file's content as a data file's save does: a temporary file
// beside it, flushed, then renamed over it. Raises the file-creation error
// and leaves the old file as it was when the write fails.
void replaceFileBytes(const std::string& path, std::string_view bytes);

// The path as the system expands it: absolute, single separators, no "." or "..".
std::string expandedPath(const std::string& path);

// Removes from the folder the temporary files of the program's writes whose
// process no longer runs (killed during a save); a running writer's file
// stays. Best effort: what cannot be removed stays as well.
void removeAbandonedTemporaryFiles(const std::string& folder);
// What the temporary files of this system's writers carry after
// ".filbrac-": eight hex digits of the boot's id.
const std::string& bootTag();
// The name of this process's temporary file for a file named `base`, the
// `attempt`-th tried: "~syncthing~BASE.filbrac-BOOT-PID-START-N.tmp", a name
// that the sync tools skip and that removeAbandonedTemporaryFiles knows.
std::string temporaryFileName(const std::string& base, int attempt);

// Whether a write first makes its temporary file unnamed (the default) or
// names it from the start, as where the file system cannot make unnamed
// files; for tests of that second way.
void useUnnamedTemporaryFiles(bool use);

// Whether a replacing write exchanges the files in one step (the default) or
// moves the old file aside first, as where the file system cannot exchange
// files; for tests of that second way.
void useExchangeRename(bool use);
// Called with the target's path just before a write replaces it: tests put
// another file there, as a sync tool may at that moment. None by default.
void setBeforeReplaceHook(std::function<void(const std::string& target)> hook);

// A temporary file beside a data file, renamed over it by commit() and
// removed by the destructor otherwise: a crash or a full disk during a save
// leaves the old file whole. Creating one first removes the temporary files
// that killed writers left in the folder.
class ReplacementFile {
public:
    // Creates the temporary file; raises the file-creation error naming `target`
    // (an expanded path).
    explicit ReplacementFile(std::string target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Adds bytes to the temporary file; raises the file-creation error on failure.
    void write(std::string_view bytes);
    // Flushes what was written to disk and puts the file in the target's
    // place; raises the file-creation error (and leaves the target) on failure.
    void commit();
    // Puts the file in the target's place as commit() does, but exchanged
    // with what the target holds at that very moment, so that a file put
    // there since the target was last read is never lost: returns the bytes
    // of each file it replaced, oldest first (none when there was no
    // target). They stay on disk beside the target until removeReplaced(),
    // or putBackReplaced() puts the last one back in the target's place.
    // Raises the file-creation error (and leaves the target) on failure.
    std::vector<std::string> commitExchanging();
    void removeReplaced();
    void putBackReplaced();

private:
    void nameUnnamedFile();
    // Flushes, sets the mode and names the file: all but the rename.
    void prepareCommit();
    // Links the file in the target's place; false when a file is there.
    bool placeWhereMissing();
    void syncFolder() const;

    std::string m_target;
    std::string m_folder;
    std::string m_base;
    std::string m_temp; // empty while the file has no name
    int m_fd = -1;
    std::size_t m_written = 0;
    unsigned m_mode = 0;
    bool m_keepMode = false;
    bool m_committed = false;
    std::vector<std::string> m_replaced;   // the files exchanged out, oldest first
};

} // namespace filbrac::data
