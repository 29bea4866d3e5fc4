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
#include <unordered_map>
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
    m_fileRows = replaced ? visibleRowFingerprints(history().store()) : RowFingerprints{};
    if (replaced)
        markWritten();
}

void TClientDataSet::SaveToFile(const std::string& path)
{
    if (!Active())
        return;
    const std::string fullPath = expandedPath(path);
    ReplacementFile file(fullPath);
    const bool xml = hasXmlExtension(fullPath);
    CheckBrowseMode();
    if (std::optional<std::string> changed = changedFileBytes(fullPath))
        takeFileBytes(fullPath, std::move(*changed), true);
    ContentHasher written;
    const auto write = [&](std::string_view piece) {
        written.add(piece);
        file.write(piece);
    };
    if (xml)
        writeXmlPacket(packetView(), write);
    else
        write(writeBinaryPacket(packet()));
    file.commit();
    m_fileHash = written.value();
    m_filePath = fullPath;
    m_fileRows = visibleRowFingerprints(history().store());
    markWritten();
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
    if (!m_fileHash || fullPath != m_filePath)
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
        std::vector<int> deleted;
        std::vector<Row> added;
        if (keepOurs) {
            const std::vector<Row> ours = visibleRows(history().store());
            const std::vector<Row> theirs = visibleRows(file.rows);
            const RowMergePlan plan = planRowMerge(m_fileRows, ours, theirs);
            if (OnMergeNotice)
                notices = mergeNotices(ours, theirs, plan);
            std::vector<int> fileSlots;
            for (std::size_t s = 0; s < file.rows.size(); ++s)
                if (isVisibleStatus(file.rows.statuses()[s]))
                    fileSlots.push_back(static_cast<int>(s));
            for (std::size_t i : plan.dropped)
                deleted.push_back(fileSlots[i]);
            for (std::size_t i : plan.added)
                added.push_back(ours[i]);
        }
        RowFingerprints filePrints = visibleRowFingerprints(file.rows);
        adoptFileRows(file, deleted, added);
        m_fileRows = std::move(filePrints);
    } catch (const DatabaseError& e) {
        // Never taken as a file without rows: that would delete every row on the next write.
        throw ForeignFileError("Le fichier \"" + fullPath
                                   + "\" a \u00e9t\u00e9 modifi\u00e9 par ailleurs et ne peut pas \u00eatre relu : " + e.what(),
                               fullPath);
    }
    m_fileHash = hash;
    if (!notices.empty() && OnMergeNotice)
        OnMergeNotice(*this, notices);
}

int TClientDataSet::addMissingRows(const std::string& path)
{
    CheckBrowseMode();
    std::string bytes = readFileBytes(expandedPath(path));
    const StoredPacket copy = readPacketInPlace(bytes);
    const std::vector<FieldDef>& defs = history().fields();
    std::vector<std::size_t> from;
    for (const FieldDef& def : defs) {
        std::size_t c = 0;
        while (c < copy.fields.size() && !sameFieldName(copy.fields[c].name, def.name))
            ++c;
        if (c == copy.fields.size())
            throw DatabaseError(m_name + ": Champ '" + def.name + "' non trouv\u00e9");
        if (copy.fields[c].family() != def.family())
            throw DatabaseError(m_name + ": Type inad\u00e9quat pour le champ '" + def.name + "', attendu : "
                                + def.typeName() + " actuel : " + copy.fields[c].typeName());
        from.push_back(c);
    }
    std::unordered_map<std::uint64_t, int> have;
    for (std::uint64_t print : visibleRowFingerprints(history().store()))
        ++have[print];
    std::vector<Row> missing;
    for (const Row& found : visibleRows(copy.rows)) {
        Row row;
        for (std::size_t c : from)
            row.push_back(found[c]);
        int& left = have[rowFingerprint(row)];
        if (left > 0)
            --left;
        else
            missing.push_back(std::move(row));
    }
    for (const Row& row : missing) {
        Append();
        for (TField* field : m_fieldList)
            if (!field->m_calculated && field->m_defIndex >= 0)
                field->setValue(row[static_cast<std::size_t>(field->m_defIndex)]);
        Post();
    }
    return static_cast<int>(missing.size());
}

} // namespace filbrac::data
