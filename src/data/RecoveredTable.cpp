// A table taking in rows from a copy of its file (a recovery copy of changes
// that no write had reached, or a sync tool's conflict copy), and the content
// a recovery copy keeps.
#include "ClientDataSet.h"

#include "AnsiText.h"
#include "ChangeHistory.h"
#include "Errors.h"

#include <algorithm>
#include <optional>

namespace filbrac::data {

namespace {

// The copy's visible rows, in the order `columns` gives.
std::vector<Row> visibleCopyRows(const DataPacket& copy, const ColumnMap& columns)
{
    std::vector<Row> rows;
    for (std::size_t r = 0; r < copy.rows.size(); ++r) {
        if (!isVisibleStatus(copy.rowStates[r]))
            continue;
        Row& row = rows.emplace_back();
        for (std::size_t c : columns)
            row.push_back(c < copy.rows[r].size() ? copy.rows[r][c] : Value{});
    }
    return rows;
}

bool sameRows(RowFingerprints a, RowFingerprints b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

} // namespace

void TClientDataSet::tellStoredChange()
{
    if (OnStoredChange)
        OnStoredChange(*this);
}

void TClientDataSet::openUnwritten(const DataPacket& recovered)
{
    // A packet the fields refuse would leave the table closed, and a later
    // save would then write nothing of what it held: it goes back to that.
    std::optional<DataPacket> before;
    if (Active())
        before = packet();
    try {
        openFromPacket(recovered);
    } catch (...) {
        if (before)
            openFromPacket(*before);
        throw;
    }
    markUnwritten();
    tellStoredChange();
}

bool TClientDataSet::takeCopyRows(const DataPacket& copy, const RowFingerprints& base)
{
    CheckBrowseMode();
    const std::vector<Row> copyRows = visibleCopyRows(copy, columnsIn(copy.fields));
    const ColumnMap columns = storedColumns();
    const std::vector<Row> current = visibleRows(history().store(), columns);
    const RowMergePlan plan = planCopyMerge(base, copyRows, current);
    // plan.added: the rows the copy brings that the table does not hold.
    if (!plan.changesTheirs())
        return false;
    // Nothing changed here since the copy's base: the copy comes back as it
    // was, its order and history with it.
    if (!HasUnwrittenChanges() && sameRows(base, visibleRowFingerprints(history().store(), columns))) {
        const std::optional<std::uint64_t> hash = m_fileHash;
        const RowFingerprints rows = m_fileRows;
        openUnwritten(copy);
        m_fileHash = hash;
        m_fileRows = rows;
        return true;
    }
    const std::vector<int> slots = visibleSlots(history().store());
    std::vector<int> deleted;
    for (std::size_t i : plan.dropped)
        deleted.push_back(slots[i]);
    std::vector<Row> added;
    for (std::size_t i : plan.added)
        added.push_back(rowInColumns(copyRows[i], history().fields()));
    adoptFileRows(nullptr, deleted, added);
    tellStoredChange();
    return true;
}

std::optional<DataPacket> TClientDataSet::unwrittenPacket()
{
    const bool editing = State() == DataSetState::dsEdit || State() == DataSetState::dsInsert;
    std::vector<TypedText> typed;
    if (editing)
        collectTypedText(typed);
    if (typed.empty() && !HasUnwrittenChanges())
        return std::nullopt;
    if (!editing || (typed.empty() && !Modified()))
        return packet();
    Row row(history().fields().size());
    for (const TField* field : m_fieldList)
        if (!field->m_calculated && field->m_defIndex >= 0)
            row[static_cast<std::size_t>(field->m_defIndex)] = field->value();
    for (const TypedText& text : typed) {
        if (&text.field->DataSet() != this || text.field->m_calculated || text.field->m_defIndex < 0
            || findUnwritableControl(text.utf8) != std::string::npos)
            continue;
        try {
            row[static_cast<std::size_t>(text.field->m_defIndex)] = text.field->valueFromText(text.utf8);
        } catch (const Error&) {
            // A number still half typed: the field's value stands.
        }
    }
    ChangeHistory posted = history();
    if (State() == DataSetState::dsInsert)
        posted.insert(row);
    else
        posted.modify(editedSlot(), row);
    return posted.packet();
}

} // namespace filbrac::data
