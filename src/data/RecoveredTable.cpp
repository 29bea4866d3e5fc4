// A table taking back rows that no write had reached, from a recovery copy,
// and the content such a copy keeps.
#include "ClientDataSet.h"

#include "ChangeHistory.h"
#include "Errors.h"
#include "RowMerge.h"

#include <optional>

namespace filbrac::data {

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
            || findControlCharacter(text.utf8) != std::string::npos)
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

void TClientDataSet::takeCopiedRows(const std::vector<Row>& rows)
{
    CheckBrowseMode();
    const bool wasUnwritten = HasUnwrittenChanges();
    StoredPacket own = storedPacket(packet());
    const RowMergePlan plan = planRowMerge(visibleRowFingerprints(own.rows), rows, visibleRows(own.rows));
    std::vector<int> visibleSlots;
    for (std::size_t s = 0; s < own.rows.size(); ++s)
        if (isVisibleStatus(own.rows.statuses()[s]))
            visibleSlots.push_back(static_cast<int>(s));
    std::vector<int> deleted;
    for (std::size_t i : plan.dropped)
        deleted.push_back(visibleSlots[i]);
    std::vector<Row> added;
    for (std::size_t i : plan.added)
        added.push_back(rows[i]);
    adoptFileRows(own, deleted, added);
    if (wasUnwritten)
        markUnwritten();
    if (history().unwritten())
        tellStoredChange();
}

} // namespace filbrac::data
