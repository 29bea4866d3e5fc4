#pragma once
// This computer's own writes of its data files, kept beside its recovery
// copies: for each write, the fingerprint of the bytes written and the rows
// (by their fingerprints) of the file it was merged with, its base. A sync
// tool's conflict copy holding one of these writes is this user's own saved
// work, to be merged against that base; any other copy was written elsewhere.
// A short history is enough: a conflict copy comes within minutes.
#include "RowMerge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filbrac::data {

class WriteJournal {
public:
    // Writes kept per data file.
    static constexpr std::size_t kept = 8;

    // The journal in the file at `path` (read at its first use).
    explicit WriteJournal(std::string path);

    // Adds a write of `dataFileName` ("Courses.xml"), dropping the oldest
    // beyond `kept`, and writes the journal through a replacement file.
    // Raises the file-creation error; the write stays known in memory.
    void record(const std::string& dataFileName, std::uint64_t writtenHash, const RowFingerprints& base,
                std::int64_t now);
    // The base of this computer's write of `dataFileName` whose bytes have
    // that fingerprint; nothing when it wrote none such.
    std::optional<RowFingerprints> baseOf(const std::string& dataFileName, std::uint64_t writtenHash) const;

    const std::string& path() const { return m_path; }

private:
    struct Entry {
        std::string fileName;
        std::uint64_t written = 0;
        std::int64_t at = 0;
        RowFingerprints base;
    };
    void load() const;

    std::string m_path;
    mutable bool m_loaded = false;
    mutable std::vector<Entry> m_entries;
};

} // namespace filbrac::data
