#pragma once
// The attributes of ROW elements into a table's slots: which column each
// attribute names, how its value reads, and that a repeated one is ignored.
// Both ways of reading rows (the parsed tree, the plain scan) go through it,
// so they read every value alike.
#include "DataPacket.h"
#include "RowStore.h"
#include "XmlText.h"

#include <string>
#include <string_view>
#include <vector>

namespace filbrac::data {

class XmlRowFiller {
public:
    // Texts with nothing to decode that lie in `source` (the bytes the store
    // will adopt) stay there; decoded texts go to the store's own room, so
    // `source` is never changed.
    XmlRowFiller(const XmlText& text, const std::vector<FieldDef>& fields, const std::vector<std::string>& rawNames,
                 RowStore& rows, std::string_view source);

    const std::vector<std::string>& rawNames() const { return m_rawNames; }

    void beginRow()
    {
        m_slot = m_rows.addSlot(0);
        m_state = 0;
        m_expected = 0;
    }
    // The column whose attribute usually comes next (the field order), or
    // the column count when none does.
    std::size_t expectedColumn() const { return m_expected; }
    // One attribute, by its name as written. `needsDecoding`: whether the
    // value holds a reference or, in UTF-8, bytes above ASCII.
    // Throws the packet mismatch error for a RowState that is no status.
    void attribute(std::string_view name, std::string_view value, bool needsDecoding);
    // The same for the expected column's attribute, its name already matched.
    void expectedAttribute(std::string_view value, bool needsDecoding) { store(m_expected, value, needsDecoding); }
    // Whether the expected column holds numbers.
    bool expectsNumber() const { return m_expected < m_kinds.size() && m_kinds[m_expected] != ValueKind::Text; }
    // The expected column's attribute, a number already read as XmlText::number reads it.
    void expectedNumber(double value);
    // The same for a RowState attribute when the expected column's is not it.
    void rowStateAttribute(std::string_view value) { m_state = m_text.rowState(value); }
    void endRow() { m_rows.statuses()[m_slot] = m_state; }

private:
    enum class ValueKind { Text, Number, Integer };

    // The common case inline: a text with nothing to decode stays where it lies.
    void store(std::size_t column, std::string_view value, bool needsDecoding)
    {
        if (m_seenIn[column] == m_slot)
            return;
        m_seenIn[column] = m_slot;
        m_expected = column + 1;
        if (m_kinds[column] == ValueKind::Text && !needsDecoding && inSource(value))
            m_rows.setSourceText(m_slot, column, static_cast<std::size_t>(value.data() - m_source.data()), value.size());
        else
            storeOther(column, value, needsDecoding);
    }
    void storeOther(std::size_t column, std::string_view value, bool needsDecoding);
    bool inSource(std::string_view value) const
    {
        return value.data() >= m_source.data() && value.data() + value.size() <= m_source.data() + m_source.size();
    }

    const XmlText& m_text;
    const std::vector<FieldDef>& m_fields;
    const std::vector<std::string>& m_rawNames;
    RowStore& m_rows;
    std::string_view m_source;
    std::vector<ValueKind> m_kinds;
    // The slot that last gave each column a value: a repeated attribute is ignored.
    std::vector<std::size_t> m_seenIn;
    std::size_t m_slot = 0;
    std::uint8_t m_state = 0;
    std::size_t m_expected = 0;
};

} // namespace filbrac::data
