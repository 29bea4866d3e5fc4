#include "RowStore.h"

#include <algorithm>

namespace filbrac {

namespace {

std::size_t prefixSize(std::size_t length)
{
    std::size_t size = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++size;
    }
    return size;
}

} // namespace

RowStore::RowStore(const RowStore& other)
    : m_columns(other.m_columns), m_cells(other.m_cells), m_kinds(other.m_kinds), m_statuses(other.m_statuses),
      m_source(other.m_source)
{
    growArena(other.m_arenaUsed);
    if (other.m_arenaUsed)
        std::memcpy(m_arena.get(), other.m_arena.get(), other.m_arenaUsed);
    m_arenaUsed = other.m_arenaUsed;
}

RowStore& RowStore::operator=(const RowStore& other)
{
    if (this != &other)
        *this = RowStore(other);
    return *this;
}

void RowStore::reset(std::size_t columns)
{
    *this = RowStore(columns);
}

void RowStore::reserve(std::size_t slots, std::size_t textBytes)
{
    m_statuses.reserve(slots);
    m_cells.reserve(slots * m_columns);
    m_kinds.reserve(slots * m_columns);
    growArena(m_arenaUsed + textBytes);
}

void RowStore::growArena(std::size_t needed)
{
    if (needed <= m_arenaCapacity)
        return;
    const std::size_t capacity = std::max({needed, m_arenaCapacity * 2, std::size_t{256}});
    // Left uninitialised: pages the texts never reach cost no memory.
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (m_arenaUsed)
        std::memcpy(grown.get(), m_arena.get(), m_arenaUsed);
    m_arena = std::move(grown);
    m_arenaCapacity = capacity;
}

char* RowStore::textRoom(std::size_t maxLength, std::size_t slack)
{
    m_pendingPrefix = prefixSize(maxLength);
    growArena(m_arenaUsed + m_pendingPrefix + maxLength + slack);
    return m_arena.get() + m_arenaUsed + m_pendingPrefix;
}

void RowStore::commitText(std::size_t slot, std::size_t column, std::size_t length)
{
    // The prefix keeps the width textRoom set aside: continuation bytes may
    // carry zero bits, which reads the same.
    char* p = m_arena.get() + m_arenaUsed;
    std::size_t rest = length;
    for (std::size_t i = 0; i + 1 < m_pendingPrefix; ++i) {
        *p++ = static_cast<char>((rest & 0x7F) | 0x80);
        rest >>= 7;
    }
    *p = static_cast<char>(rest & 0x7F);
    m_cells[at(slot, column)] = m_arenaUsed;
    m_kinds[at(slot, column)] = Text;
    m_arenaUsed += m_pendingPrefix + length;
}

void RowStore::adoptSource(std::string bytes)
{
    m_source = std::move(bytes);
    for (const SourceCopy& copy : m_pendingSourceCopies) {
        char* out = textRoom(copy.length);
        std::memcpy(out, m_source.data() + copy.offset, copy.length);
        const std::size_t slot = copy.cell / m_columns;
        commitText(slot, copy.cell - slot * m_columns, copy.length);
    }
    m_pendingSourceCopies.clear();
}

void RowStore::setValue(std::size_t slot, std::size_t column, const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        setText(slot, column, *s);
    else if (const auto* d = std::get_if<double>(&v))
        setNumber(slot, column, *d);
    else
        setNull(slot, column);
}

std::size_t RowStore::appendRow(const Row& row, std::uint8_t status)
{
    const std::size_t slot = addSlot(status);
    const std::size_t n = std::min(row.size(), m_columns);
    for (std::size_t c = 0; c < n; ++c)
        setValue(slot, c, row[c]);
    return slot;
}

Value RowStore::value(std::size_t slot, std::size_t column) const
{
    switch (kind(slot, column)) {
    case Text: return std::string(text(slot, column));
    case Number: return number(slot, column);
    case Null: break;
    }
    return Value{};
}

Row RowStore::row(std::size_t slot) const
{
    Row r(m_columns);
    for (std::size_t c = 0; c < m_columns; ++c)
        r[c] = value(slot, c);
    return r;
}

bool RowStore::rowEquals(std::size_t slot, const Row& row) const
{
    if (row.size() != m_columns)
        return false;
    for (std::size_t c = 0; c < m_columns; ++c) {
        const Value& v = row[c];
        switch (kind(slot, c)) {
        case Null:
            if (!filbrac::isNull(v))
                return false;
            break;
        case Text: {
            const auto* s = std::get_if<std::string>(&v);
            if (!s || *s != text(slot, c))
                return false;
            break;
        }
        case Number: {
            const auto* d = std::get_if<double>(&v);
            if (!d || !(*d == number(slot, c)))
                return false;
            break;
        }
        }
    }
    return true;
}

void RowStore::keepVisibleOnly()
{
    bool compact = true;
    for (std::uint8_t s : m_statuses)
        compact = compact && s == 0;
    if (compact)
        return;
    RowStore kept(m_columns);
    kept.reserve(size(), m_arenaUsed);
    for (std::size_t s = 0; s < size(); ++s) {
        if (!isVisibleStatus(m_statuses[s]))
            continue;
        const std::size_t slot = kept.addSlot(0);
        for (std::size_t c = 0; c < m_columns; ++c) {
            switch (kind(s, c)) {
            case Text: kept.setText(slot, c, text(s, c)); break;
            case Number: kept.setNumber(slot, c, number(s, c)); break;
            case Null: break;
            }
        }
    }
    *this = std::move(kept);
}

StoredPacket storedPacket(const DataPacket& packet)
{
    StoredPacket stored;
    stored.fields = packet.fields;
    stored.changeLog = packet.changeLog;
    stored.rows.reset(packet.fields.size());
    std::size_t textBytes = 0;
    for (const Row& row : packet.rows)
        for (const Value& v : row)
            if (const auto* s = std::get_if<std::string>(&v))
                textBytes += s->size() + prefixSize(s->size());
    stored.rows.reserve(packet.rows.size(), textBytes);
    for (std::size_t r = 0; r < packet.rows.size(); ++r)
        stored.rows.appendRow(packet.rows[r], r < packet.rowStates.size() ? packet.rowStates[r] : 0);
    return stored;
}

DataPacket dataPacket(const StoredPacket& stored)
{
    DataPacket packet;
    packet.fields = stored.fields;
    packet.changeLog = stored.changeLog;
    packet.rows.reserve(stored.rows.size());
    for (std::size_t s = 0; s < stored.rows.size(); ++s)
        packet.rows.push_back(stored.rows.row(s));
    packet.rowStates = stored.rows.statuses();
    return packet;
}

} // namespace filbrac
