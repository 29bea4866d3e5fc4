/*
 * Holds a table's values in flat arrays and its texts in an arena or in adopted file bytes.
 * Storing a text in the arena takes two steps: textRoom finds space and fixes the prefix width,
 * then commitAt writes the prefix, points the cell at it and advances the free space. Arena cells
 * hold addresses, so copying a store rewrites them while moving keeps them; cells for file texts
 * hold offsets, which stay right either way. A reader calls setSourceText as it goes and
 * adoptSource at the end, and those texts can be read only after that.
 */
#include "RowStore.h"

#include <algorithm>
#include <utility>

namespace filbrac::data {

namespace {

// Each prefix byte carries seven bits of the length: 127 takes one byte, 128 two, 16384 three.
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
      m_source(other.m_source), m_pendingSourceCopies(other.m_pendingSourceCopies)
{
    // The copy's texts go into one block of its own, each cell pointing there.
    if (other.m_arenaUsed)
        addBlock(other.m_arenaUsed);
    // The raw kind is tested, not kindAt(), which reports texts in m_source as Text too; their
    // copied offsets already fit the copied bytes. The one block is enough, since no text needs a
    // wider prefix here than it had in other.
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        if (m_kinds[i] != Text)
            continue;
        const std::string_view text = other.textAt(i);
        char* out = textRoom(text.size());
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        commitAt(i, text.size());
    }
}

// The blocks change owner without moving, so the addresses in the cells stay valid. The free
// pointer and its counts have to be reset in other, or it would go on writing into blocks it no
// longer owns.
RowStore::RowStore(RowStore&& other) noexcept
    : m_columns(other.m_columns), m_cells(std::move(other.m_cells)), m_kinds(std::move(other.m_kinds)),
      m_statuses(std::move(other.m_statuses)), m_blocks(std::move(other.m_blocks)),
      m_free(std::exchange(other.m_free, nullptr)), m_freeLeft(std::exchange(other.m_freeLeft, 0)),
      m_lastBlockSize(std::exchange(other.m_lastBlockSize, 0)), m_arenaUsed(std::exchange(other.m_arenaUsed, 0)),
      m_pendingPrefix(other.m_pendingPrefix), m_source(std::move(other.m_source)),
      m_pendingSourceCopies(std::move(other.m_pendingSourceCopies))
{
    other.m_blocks.clear();
}

RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    // Moving a store onto itself would otherwise clear its own blocks.
    if (this != &other) {
        m_columns = other.m_columns;
        m_cells = std::move(other.m_cells);
        m_kinds = std::move(other.m_kinds);
        m_statuses = std::move(other.m_statuses);
        m_blocks = std::move(other.m_blocks);
        other.m_blocks.clear();
        m_free = std::exchange(other.m_free, nullptr);
        m_freeLeft = std::exchange(other.m_freeLeft, 0);
        m_lastBlockSize = std::exchange(other.m_lastBlockSize, 0);
        m_arenaUsed = std::exchange(other.m_arenaUsed, 0);
        m_pendingPrefix = other.m_pendingPrefix;
        m_source = std::move(other.m_source);
        m_pendingSourceCopies = std::move(other.m_pendingSourceCopies);
    }
    return *this;
}

RowStore& RowStore::operator=(const RowStore& other)
{
    // The copy is finished before anything here is replaced, so a failed allocation leaves this
    // store as it was.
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
    if (textBytes > m_freeLeft)
        addBlock(textBytes);
}

void RowStore::addBlock(std::size_t needed)
{
    // Blocks at least double: 256, 512, 1024. A request for 5000 bytes then gets exactly 5000, and
    // the next block has at least 10000.
    const std::size_t size = std::max({needed, m_lastBlockSize * 2, std::size_t{256}});
    // Left uninitialised: pages the texts never reach cost no memory.
    m_blocks.emplace_back(new char[size]);
    m_free = m_blocks.back().get();
    m_freeLeft = size;
    m_lastBlockSize = size;
}

// Nothing is used up until commitAt, so a second call in between could hand out the same place.
// The prefix is sized for maxLength because the final length is not known yet.
char* RowStore::textRoom(std::size_t maxLength, std::size_t slack)
{
    m_pendingPrefix = prefixSize(maxLength);
    const std::size_t needed = m_pendingPrefix + maxLength + slack;
    if (needed > m_freeLeft)
        addBlock(needed);
    return m_free + m_pendingPrefix;
}

void RowStore::commitAt(std::size_t index, std::size_t length)
{
    // The prefix keeps the width textRoom set aside: continuation bytes may
    // carry zero bits, which reads the same.
    char* p = m_free;
    std::size_t rest = length;
    // Room for 300 bytes sets aside two prefix bytes; a text of 5 bytes then gets the prefix 0x85
    // 0x00, which textAt reads as 5.
    for (std::size_t i = 0; i + 1 < m_pendingPrefix; ++i) {
        *p++ = static_cast<char>((rest & 0x7F) | 0x80);
        rest >>= 7;
    }
    *p = static_cast<char>(rest & 0x7F);
    m_cells[index] = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_free));
    m_kinds[index] = Text;
    // Only the bytes written are used up: spare room and slack go to the next text. The length
    // must not exceed the maxLength given to textRoom.
    const std::size_t used = m_pendingPrefix + length;
    m_free += used;
    m_freeLeft -= used;
    m_arenaUsed += used;
}

void RowStore::adoptSource(std::string bytes)
{
    m_source = std::move(bytes);
    // These texts were too long or lay too far into the file to pack into a cell (24 bits of
    // length, 40 of offset), and they can be copied only now that the bytes are here.
    for (const SourceCopy& copy : m_pendingSourceCopies) {
        char* out = textRoom(copy.length);
        std::memcpy(out, m_source.data() + copy.offset, copy.length);
        commitAt(copy.cell, copy.length);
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
    // A short row leaves its last columns null, and values past the last column are left out.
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
            if (!filbrac::data::isNull(v))
                return false;
            break;
        case Text: {
            const auto* s = std::get_if<std::string>(&v);
            if (!s || *s != text(slot, c))
                return false;
            break;
        }
        case Number: {
            // The comparison is plain: NaN equals nothing here, not even itself, unlike in the
            // merge's RowEqual.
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
    // Texts in the file's bytes are copied into the arena too, so kept needs no source. They come
    // on top of m_arenaUsed and may add blocks.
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
    // Prefixes are counted as well, so a single block takes all the texts.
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

} // namespace filbrac::data
