// A table's own file: loading replaces its content with the file's packet,
// saving writes the packet through a replacement file, XML or binary by the
// file's extension.
#include "ClientDataSet.h"

#include "ChangeHistory.h"
#include "ContentHash.h"
#include "Errors.h"
#include "FieldName.h"
#include "FileBytes.h"
#include "PacketFormat.h"
#include "PacketIO.h"
#include "RowMerge.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

namespace filbrac::data {

namespace {

bool hasXmlExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() < 4)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'x' && (ext[2] | 0x20) == 'm' && (ext[3] | 0x20) == 'l';
}

} // namespace

void TClientDataSet::LoadFromFile(const std::string& path)
{
    setActive(false);
    const std::string fullPath = expandedPath(path);
    std::string bytes = readFileBytes(fullPath);
    const std::uint64_t readHash = contentHash(bytes);
    // An empty file gives the table back what it held before the load,
    // unwritten changes included.
    const bool replaced = !bytes.empty();
    if (replaced)
        setClosedPacketBytes(std::move(bytes));
    setActive(true);
    m_fileHash = readHash;
    m_filePath = fullPath;
    // An empty file had no rows: whatever the table still holds counts as its own.
    m_fileRows = replaced ? visibleRowFingerprints(history().store(), storedColumns()) : RowFingerprints{};
    if (replaced)
        markWritten();
}

void TClientDataSet::SaveToFile(const std::string& path)
{
    if (!Active())
        return;
    const std::string fullPath = expandedPath(path);
    auto file = std::make_unique<ReplacementFile>(fullPath);
    const bool xml = hasXmlExtension(fullPath);
    CheckBrowseMode();
    const bool ownFile = isOwnFile(fullPath);
    if (std::optional<std::string> changed = changedFileBytes(fullPath))
        takeFileBytes(fullPath, std::move(*changed), true);
    // What the exchange should find in the target's place: the file as it
    // was just read (or as this table wrote it in the round before).
    std::optional<std::uint64_t> expected = m_fileHash;
    // The last file merged after an exchange, kept on disk until the merge
    // is written: a failure puts it back, so that the file is again what
    // the table's base says it is.
    std::unique_ptr<ReplacementFile> merging;
    try {
        for (int round = 0;; ++round) {
            ContentHasher written;
            const auto write = [&](std::string_view piece) {
                written.add(piece);
                file->write(piece);
            };
            if (xml)
                writeXmlPacket(packetView(), write);
            else
                write(writeBinaryPacket(packet()));
            std::vector<std::string> replaced = file->commitExchanging();
            bool merged = false;
            // A file put in place by another writer (a sync tool) between
            // the check above and the exchange: its rows are merged in while
            // it is still on disk, and the result written again.
            for (std::string& bytes : replaced) {
                if (!ownFile || bytes.empty() || contentHash(bytes) == expected)
                    continue;
                if (round == 20)
                    throw FileError("Impossible de cr\u00e9er le fichier \"" + fullPath
                                    + "\". Un autre programme le remplace sans cesse.");
                if (merging)
                    merging->removeReplaced();
                merging = std::move(file);
                takeFileBytes(fullPath, std::move(bytes), true);
                merged = true;
                break;
            }
            if (merged) {
                expected = written.value();
                file = std::make_unique<ReplacementFile>(fullPath);
                continue;
            }
            file->removeReplaced();
            m_fileHash = written.value();
            break;
        }
    } catch (...) {
        if (file && !merging)
            file->putBackReplaced();
        if (merging)
            merging->putBackReplaced();
        throw;
    }
    if (merging)
        merging->removeReplaced();
    m_filePath = fullPath;
    // The written rows' base is the file they were merged with.
    const RowFingerprints base = std::move(m_fileRows);
    m_fileRows = visibleRowFingerprints(history().store(), storedColumns());
    ++m_writes;
    markWritten();
    if (OnFileWritten)
        OnFileWritten(*this, FileWrite{fullPath, *m_fileHash, &base});
}

TClientDataSet::FileUpdate TClientDataSet::takeFileChanges(const std::string& path)
{
    if (!Active())
        return FileUpdate::Unchanged;
    const std::string fullPath = expandedPath(path);
    std::optional<std::string> changed = changedFileBytes(fullPath);
    if (!changed)
        return FileUpdate::Unchanged;
    if (State() == DataSetState::dsEdit || State() == DataSetState::dsInsert)
        return FileUpdate::Busy;
    const bool keepOurs = HasUnwrittenChanges();
    takeFileBytes(fullPath, std::move(*changed), keepOurs);
    return keepOurs ? FileUpdate::Merged : FileUpdate::Reloaded;
}

std::optional<std::string> TClientDataSet::changedFileBytes(const std::string& fullPath) const
{
    if (!isOwnFile(fullPath))
        return std::nullopt;
    // A file gone or emptied holds no rows to keep: the write puts ours back.
    std::error_code ec;
    if (!std::filesystem::exists(fullPath, ec))
        return std::nullopt;
    std::string bytes = readFileBytes(fullPath);
    if (bytes.empty() || contentHash(bytes) == *m_fileHash)
        return std::nullopt;
    return bytes;
}

void TClientDataSet::takeFileBytes(const std::string& fullPath, std::string bytes, bool keepOurs)
{
    const std::uint64_t hash = contentHash(bytes);
    std::vector<std::string> notices;
    try {
        StoredPacket file = readPacketInPlace(bytes);
        const ColumnMap fileColumns = columnsIn(file.fields);
        std::vector<int> deleted;
        std::vector<Row> added;
        if (keepOurs) {
            const std::vector<Row> ours = visibleRows(history().store(), storedColumns());
            const std::vector<Row> theirs = visibleRows(file.rows, fileColumns);
            const RowMergePlan plan = planRowMerge(m_fileRows, ours, theirs);
            if (OnMergeNotice)
                notices = mergeNotices(ours, theirs, plan);
            const std::vector<int> fileSlots = visibleSlots(file.rows);
            for (std::size_t i : plan.dropped)
                deleted.push_back(fileSlots[i]);
            for (std::size_t i : plan.added)
                added.push_back(rowInColumns(ours[i], file.fields));
        }
        RowFingerprints filePrints = visibleRowFingerprints(file.rows, fileColumns);
        adoptFileRows(&file, deleted, added);
        m_fileRows = std::move(filePrints);
    } catch (const DatabaseError& e) {
        // Never taken as a file without rows: that would delete every row on the next write.
        throw ForeignFileError("Le fichier \"" + fullPath
                                   + "\" a \u00e9t\u00e9 modifi\u00e9 par ailleurs et ne peut pas \u00eatre relu : " + e.what(),
                               fullPath);
    }
    m_fileHash = hash;
    // A recovery copy follows the merged rows and their new base.
    tellStoredChange();
    if (!notices.empty() && OnMergeNotice)
        OnMergeNotice(*this, notices);
}

ColumnMap TClientDataSet::storedColumns() const
{
    ColumnMap columns;
    for (const TField* field : m_fieldList)
        if (!field->m_calculated && field->m_defIndex >= 0)
            columns.push_back(static_cast<std::size_t>(field->m_defIndex));
    return columns;
}

ColumnMap TClientDataSet::columnsIn(const std::vector<FieldDef>& fields) const
{
    ColumnMap columns;
    for (const TField* field : m_fieldList) {
        if (field->m_calculated || field->m_defIndex < 0)
            continue;
        std::size_t c = 0;
        while (c < fields.size() && !sameFieldName(fields[c].name, field->m_name))
            ++c;
        if (c == fields.size())
            throw DatabaseError(m_name + ": Champ '" + field->m_name + "' non trouv\u00e9");
        const FieldDef& def = history().fields()[static_cast<std::size_t>(field->m_defIndex)];
        if (fields[c].family() != def.family())
            throw DatabaseError(m_name + ": Type inad\u00e9quat pour le champ '" + field->m_name + "', attendu : "
                                + def.typeName() + " actuel : " + fields[c].typeName());
        columns.push_back(c);
    }
    return columns;
}

Row TClientDataSet::rowInColumns(const Row& row, const std::vector<FieldDef>& fields) const
{
    Row laidOut(fields.size());
    std::size_t i = 0;
    for (const TField* field : m_fieldList) {
        if (field->m_calculated || field->m_defIndex < 0)
            continue;
        for (std::size_t c = 0; c < fields.size(); ++c)
            if (sameFieldName(fields[c].name, field->m_name))
                laidOut[c] = row[i];
        ++i;
    }
    return laidOut;
}

} // namespace filbrac::data
