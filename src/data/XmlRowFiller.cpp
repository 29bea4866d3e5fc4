/*
 * Turns the attributes of one row after another into cells of the row store. A caller opens a row
 * with beginRow, hands over its attributes and closes it with endRow, which sets the status.
 * m_expected lets attributes in field order match without a search, and m_seenIn compares slot
 * numbers, so it needs no clearing between rows.
 */
#include "XmlRowFiller.h"

#include "ByteBlocks.h"

#include <algorithm>
#include <cmath>

namespace filbrac::data {

namespace {

// An integer column's value: whole, and within what the column can hold.
double integerInRange(std::string_view type, double d)
{
    // The fraction goes first, then the range applies: for i1, 200.7 becomes 200, then 127. The i8
    // upper bound is 2^63 because a double cannot hold 2^63 - 1. Types not listed keep their
    // value.
    static constexpr struct {
        std::string_view type;
        double low, high;
    } kRanges[] = {{"i1", -128, 127}, {"i2", -32768, 32767}, {"i4", -2147483648.0, 2147483647.0},
                   {"i8", -9223372036854775808.0, 9223372036854775808.0}, {"ui1", 0, 255}, {"ui2", 0, 65535}, {"ui4", 0, 4294967295.0}};
    for (const auto& range : kRanges)
        if (range.type == type)
            return std::clamp(std::trunc(d), range.low, range.high) + 0.0; // no negative zero
    return d;
}

// Attribute names are short and compared on every attribute: a loop beats a call.
bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

XmlRowFiller::XmlRowFiller(const XmlText& text, const std::vector<FieldDef>& fields,
                           const std::vector<std::string>& rawNames, RowStore& rows, std::string_view source)
    : m_text(text), m_fields(fields), m_rawNames(rawNames), m_rows(rows), m_source(source),
      m_seenIn(fields.size(), static_cast<std::size_t>(-1))
{
    for (const FieldDef& def : fields) {
        switch (def.family()) {
        case FieldFamily::Text: m_kinds.push_back(ValueKind::Text); break;
        case FieldFamily::Number: m_kinds.push_back(ValueKind::Number); break;
        case FieldFamily::Other:
            m_kinds.push_back(def.xmlType[0] == 'i' || def.xmlType[0] == 'u' ? ValueKind::Integer : ValueKind::Text);
            break;
        }
    }
}

void XmlRowFiller::attribute(std::string_view name, std::string_view value, bool needsDecoding)
{
    const std::size_t columns = m_rawNames.size();
    if (m_expected < columns && sameBytes(name, m_rawNames[m_expected])) {
        store(m_expected, value, needsDecoding);
    } else if (name == "RowState") {
        m_state = m_text.rowState(value);
    } else {
        // Reached when attributes are left out or reordered; store then moves the expectation past
        // the column found. A name that fits no column is passed over.
        const auto column = static_cast<std::size_t>(
            std::find_if(m_rawNames.begin(), m_rawNames.end(), [&](const std::string& n) { return n == name; })
            - m_rawNames.begin());
        if (column < columns)
            store(column, value, needsDecoding);
    }
}

void XmlRowFiller::expectedNumber(double value)
{
    const std::size_t column = m_expected;
    // Attributes for columns 1, 0 and 1 can lead here: after 0 the expected column is 1 again,
    // already filled in this slot.
    if (m_seenIn[column] == m_slot)
        return;
    m_seenIn[column] = m_slot;
    m_expected = column + 1;
    m_rows.setNumber(m_slot, column,
                     m_kinds[column] == ValueKind::Integer ? integerInRange(m_fields[column].xmlType, value) : value);
}

void XmlRowFiller::storeOther(std::size_t column, std::string_view value, bool needsDecoding)
{
    if (m_kinds[column] != ValueKind::Text) {
        // An unreadable number leaves the cell as addSlot made it, yet store has already marked
        // the column, so a repeat does not fill it.
        if (const std::optional<double> n = m_text.number(value))
            m_rows.setNumber(m_slot, column,
                             m_kinds[column] == ValueKind::Integer ? integerInRange(m_fields[column].xmlType, *n) : *n);
    } else if (!needsDecoding) {
        m_rows.setText(m_slot, column, value); // not in the source bytes
    } else {
        // Block decoding may read a block past the value, so that much source must follow.
        // inSource comes first, as pointers into different buffers must not be subtracted.
        const bool readableAfter =
            inSource(value) && m_source.data() + m_source.size() - (value.data() + value.size()) >= std::ptrdiff_t{blocks::kSize};
        m_text.decodeInto(value, readableAfter, m_rows, m_slot, column);
    }
}

} // namespace filbrac::data
