#pragma once
// Recovery copies: the content of a table holding changes that no write has
// reached, kept outside the data folder (backups copy that folder and sync
// tools carry it) so that a killed or crashed program loses none of them.
// One set per data folder, in the user's state folder; each copy is a data
// packet as the data files hold them, followed by where it comes from: the
// data folder, when it was written, the fingerprint of the data file it was
// based on and that file's rows (its base, which the copy's rows are merged
// against when they are taken back).
#include "DataPacket.h"
#include "RowMerge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filbrac::data {

class TClientDataSet;

// $XDG_STATE_HOME/filbrac when that is an absolute path, else
// $HOME/.local/state/filbrac; no separator at the end.
std::string recoveryFolder();
// Makes the folder and those above it that are missing, private to the user
// (the state folder holds the user's lists); raises FileError when one cannot be made.
void makeStateFolder(const std::string& folder);

// Renames a damaged copy (a recovery copy, a sync tool's conflict copy)
// beside itself, as `<path>.endommagee-<now>` and a number when that is
// taken, so that it is neither offered again nor lost; returns the new
// path. Raises FileError when the rename fails.
std::string setFileAside(const std::string& path, std::int64_t now);

struct RecoveryCopy {
    std::string dataFolder;                // canonical path, as recorded
    std::int64_t savedAt = 0;              // seconds since the epoch
    std::optional<std::uint64_t> basedOn;  // the data file's fingerprint, when it had been read
    // The data file's rows then; none in copies of earlier versions.
    std::optional<RowFingerprints> baseRows;
    DataPacket packet;
};

// What the copy's rows are merged against when `table` takes them back: the
// rows it was based on, or for a copy that does not hold them, the table's
// file rows when that file has not changed since, and otherwise no base
// (the copy's rows the table lacks are added, none removed).
RowFingerprints recoveryBase(const RecoveryCopy& copy, const TClientDataSet& table);

class RecoveryCopies {
public:
    // The copies of `dataFolder` (made canonical) kept in `stateFolder`.
    RecoveryCopies(std::string stateFolder, const std::string& dataFolder);

    const std::string& dataFolder() const { return m_dataFolder; }
    // The copy's path for one data file ("Courses.xml"); its name starts with
    // a fingerprint of the data folder's path.
    std::string pathFor(const std::string& dataFileName) const;

    // Writes the table's content (open tables only) through a replacement
    // file, the state folder made first when missing. Raises the
    // file-creation error when the folder or the file cannot be written.
    void write(const TClientDataSet& table, const std::string& dataFileName, std::int64_t now) const;
    // The same in two steps, so that the disk's part can run on another
    // thread: the copy's bytes for the table as it is now (open tables
    // only), then their write, which raises what write() raises.
    std::string copyBytes(const TClientDataSet& table, std::int64_t now) const;
    // The same for a content other than the table's own (a row being typed
    // taken in, TClientDataSet::unwrittenPacket), based on the table's file.
    std::string copyBytes(const DataPacket& content, const TClientDataSet& table, std::int64_t now) const;
    void writeBytes(const std::string& dataFileName, std::string_view bytes) const;
    // The copy for the data file: nothing when there is none. Raises
    // FileError when it cannot be read and DatabaseError when it is damaged,
    // its origin naming another folder or two origins included.
    std::optional<RecoveryCopy> read(const std::string& dataFileName) const;
    // Removes the copy; a missing copy is no error. False when it stays.
    bool remove(const std::string& dataFileName) const;
    // Renames a damaged copy beside itself so that it is neither offered nor
    // lost; returns the new path. Raises FileError when the rename fails.
    std::string setAside(const std::string& dataFileName, std::int64_t now) const;

private:
    // The content's bytes followed by where they come from: this folder and
    // the table's file as last read or written (its fingerprint and rows).
    std::string withOrigin(std::string bytes, const TClientDataSet& table, std::int64_t now) const;

    std::string m_stateFolder;
    std::string m_dataFolder;
    std::string m_prefix;
};

} // namespace filbrac::data
