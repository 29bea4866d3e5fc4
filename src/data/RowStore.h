#pragma once
// A table's row slots in flat arrays: one 8-byte cell per value (the double
// itself, or where its text lies), one kind byte per value (null, text or
// number), one status byte per slot. A text read from a file stays where the
// reader left it in the file's bytes, which the store keeps; a text stored
// later goes into an arena as its ANSI bytes after a length prefix. The arena
// grows by adding blocks, never by moving one: a text view stays valid while
// later texts are stored (a view of the store may be stored into it again),
// until reset(), keepVisibleOnly() or assigning over the store. So a table's
// history costs no heap object per row.
#include "DataPacket.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace filbrac::data {

class RowStore {
public:
    enum Kind : std::uint8_t { Null = 0, Text = 1, Number = 2 };

    RowStore() = default;
    explicit RowStore(std::size_t columns) : m_columns(columns) {}
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;
    RowStore(const RowStore& other);
    RowStore& operator=(const RowStore& other);

    // Drops every slot and text; the next slot is slot 0 again.
    void reset(std::size_t columns);
    // Room for that many slots and text bytes (prefixes included), so a reader
    // fills without regrowing.
    void reserve(std::size_t slots, std::size_t textBytes);

    std::size_t columns() const { return m_columns; }
    std::size_t size() const { return m_statuses.size(); }
    std::vector<std::uint8_t>& statuses() { return m_statuses; }
    const std::vector<std::uint8_t>& statuses() const { return m_statuses; }

    // A new slot after the last, every value null; returns its index.
    std::size_t addSlot(std::uint8_t status)
    {
        m_statuses.push_back(status);
        for (std::size_t c = 0; c < m_columns; ++c) {
            m_cells.push_back(0);
            m_kinds.push_back(Null);
        }
        return m_statuses.size() - 1;
    }
    std::size_t appendRow(const Row& row, std::uint8_t status);

    Kind kind(std::size_t slot, std::size_t column) const { return kindAt(at(slot, column)); }
    bool isNull(std::size_t slot, std::size_t column) const { return kind(slot, column) == Null; }
    double number(std::size_t slot, std::size_t column) const { return numberAt(at(slot, column)); }
    std::string_view text(std::size_t slot, std::size_t column) const { return textAt(at(slot, column)); }
    // The same by a value's place among all values, slot * columns() + column,
    // for loops that go through every value in turn.
    Kind kindAt(std::size_t index) const
    {
        const std::uint8_t k = m_kinds[index];
        return k == SourceText ? Text : static_cast<Kind>(k);
    }
    double numberAt(std::size_t index) const
    {
        double d;
        std::memcpy(&d, &m_cells[index], sizeof d);
        return d;
    }
    std::string_view textAt(std::size_t index) const
    {
        const std::uint64_t cell = m_cells[index];
        if (m_kinds[index] == SourceText)
            return {m_source.data() + (cell >> kLengthBits), static_cast<std::size_t>(cell & kMaxSourceLength)};
        const char* p = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(cell));
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*p++);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        return {p, length};
    }
    Value value(std::size_t slot, std::size_t column) const;
    Row row(std::size_t slot) const;
    // Whether every value equals the row's (as Row's == compares them).
    bool rowEquals(std::size_t slot, const Row& row) const;

    void setNull(std::size_t slot, std::size_t column) { m_kinds[at(slot, column)] = Null; }
    void setNumber(std::size_t slot, std::size_t column, double d)
    {
        std::memcpy(&m_cells[at(slot, column)], &d, sizeof d);
        m_kinds[at(slot, column)] = Number;
    }
    void setText(std::size_t slot, std::size_t column, std::string_view text)
    {
        char* out = textRoom(text.size());
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        commitText(slot, column, text.size());
    }
    void setValue(std::size_t slot, std::size_t column, const Value& v);

    // Writing a text in place: room for up to maxLength bytes (and `slack`
    // more that a writer may spoil), then the length actually written.
    // Nothing else may touch the store in between.
    char* textRoom(std::size_t maxLength, std::size_t slack = 0);
    void commitText(std::size_t slot, std::size_t column, std::size_t length) { commitAt(at(slot, column), length); }

    // A text that lies in the bytes the store will adopt, at that offset.
    void setSourceText(std::size_t slot, std::size_t column, std::size_t offset, std::size_t length)
    {
        if (length > kMaxSourceLength || offset >= (std::uint64_t{1} << (64 - kLengthBits))) {
            m_pendingSourceCopies.push_back({at(slot, column), offset, length});
            return;
        }
        m_cells[at(slot, column)] = (static_cast<std::uint64_t>(offset) << kLengthBits) | length;
        m_kinds[at(slot, column)] = SourceText;
    }
    // Keeps the bytes that setSourceText offsets point into.
    void adoptSource(std::string bytes);

    // Keeps only the visible slots, in order, each with status 0.
    void keepVisibleOnly();

private:
    static constexpr std::uint8_t SourceText = 3;
    static constexpr int kLengthBits = 24;
    static constexpr std::uint64_t kMaxSourceLength = (std::uint64_t{1} << kLengthBits) - 1;
    struct SourceCopy {
        std::size_t cell, offset, length;
    };

    std::size_t at(std::size_t slot, std::size_t column) const { return slot * m_columns + column; }
    void commitAt(std::size_t index, std::size_t length);
    // A new block with room for at least `needed` bytes; the last one's rest is left.
    void addBlock(std::size_t needed);

    std::size_t m_columns = 0;
    std::vector<std::uint64_t> m_cells;
    std::vector<std::uint8_t> m_kinds;
    std::vector<std::uint8_t> m_statuses;
    // Texts: a length prefix (7 bits a byte, low bits first) and the bytes; a
    // text's cell holds the address of its prefix.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;            // the last block's first unused byte
    std::size_t m_freeLeft = 0;        // and how many follow it there
    std::size_t m_lastBlockSize = 0;
    std::size_t m_arenaUsed = 0;       // bytes of texts and prefixes, all blocks
    std::size_t m_pendingPrefix = 0;   // prefix bytes kept by the last textRoom
    std::string m_source;             // the bytes a reader left texts in
    std::vector<SourceCopy> m_pendingSourceCopies;  // texts too long for a cell
};

// A packet's content as the readers fill it and the tables keep it.
struct StoredPacket {
    std::vector<FieldDef> fields;
    std::vector<ChangeLogEntry> changeLog;
    RowStore rows;
};

StoredPacket storedPacket(const DataPacket& packet);
// Every slot with its status, as stored.
DataPacket dataPacket(const StoredPacket& stored);

} // namespace filbrac::data
