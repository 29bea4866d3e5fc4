#pragma once
// A table's content and its change history: the packet's field definitions,
// every row slot with its status, and the change log. A post never
// overwrites a slot: a changed row gets a new slot and its old version is
// marked as the original, so a saved file still tells what changed. The
// unwritten mark says whether a stored change has reached no file yet.
#include "DataPacket.h"
#include "PacketFormat.h"
#include "RowStore.h"

#include <vector>

namespace filbrac::data {

class ChangeHistory {
public:
    const std::vector<FieldDef>& fields() const { return m_defs; }
    const RowStore& store() const { return m_store; }
    const std::vector<ChangeLogEntry>& log() const { return m_log; }
    Row row(int slot) const { return m_store.row(static_cast<std::size_t>(slot)); }
    bool rowEquals(int slot, const Row& row) const { return m_store.rowEquals(static_cast<std::size_t>(slot), row); }

    // --- whole content ---
    // Takes the packet's content; the unwritten mark is left as it was.
    void adopt(StoredPacket&& packet);
    // The content moved out, as packet() would give it; the history is left empty.
    StoredPacket release();
    // Drops the content (a closing table); the unwritten mark survives it.
    void clear();
    // Without a change log only the visible rows travel, with status 0.
    DataPacket packet() const;
    PacketView view() const { return PacketView{&m_defs, &m_log, &m_store, m_log.empty()}; }

    // --- changes, each logged and marked unwritten ---
    // Stores a new row; returns its slot.
    int insert(const Row& row);
    // Stores a changed version of slot `old`; returns the new slot, or -1
    // when the row equals what is stored (nothing is logged then).
    int modify(int old, const Row& row);
    void remove(int slot);
    // Drops every row and the log.
    void empty();

    bool unwritten() const { return m_unwritten; }
    void markWritten() { m_unwritten = false; }
    void markUnwritten() { m_unwritten = true; }

private:
    int newSlot(const Row& row, std::uint8_t status);

    std::vector<FieldDef> m_defs;
    RowStore m_store;
    std::vector<ChangeLogEntry> m_log;
    bool m_unwritten = false;
};

} // namespace filbrac::data
