/*
 * Keeps the row slots, their statuses and the change log in step. An insert or a modification
 * appends a slot, a removal only marks one, and each adds a log entry. Content comes in by adopt
 * and leaves by release, which moves it, or by packet, which copies it; both leave hidden rows out
 * when the log is empty.
 */
#include "ChangeHistory.h"

namespace filbrac::data {

namespace {

// The log counts slots from 1, which leaves 0 for "no slot": slot 0 is logged as 1.
std::uint32_t logSlot(int slot) { return static_cast<std::uint32_t>(slot + 1); }

} // namespace

void ChangeHistory::adopt(StoredPacket&& packet)
{
    m_defs = std::move(packet.fields);
    m_store = std::move(packet.rows);
    m_log = std::move(packet.changeLog);
}

StoredPacket ChangeHistory::release()
{
    StoredPacket p{std::move(m_defs), std::move(m_log), std::move(m_store)};
    if (p.changeLog.empty())
        p.rows.keepVisibleOnly();
    // Moved-from members have no promised content; this makes them empty.
    clear();
    return p;
}

void ChangeHistory::clear()
{
    m_defs.clear();
    m_store.reset(0);
    m_log.clear();
}

DataPacket ChangeHistory::packet() const
{
    DataPacket p;
    p.fields = m_defs;
    p.changeLog = m_log;
    for (std::size_t s = 0; s < m_store.size(); ++s) {
        if (m_log.empty() && !isVisibleStatus(m_store.statuses()[s]))
            continue;
        p.rows.push_back(m_store.row(s));
        p.rowStates.push_back(m_log.empty() ? 0 : m_store.statuses()[s]);
    }
    return p;
}

int ChangeHistory::newSlot(const Row& row, std::uint8_t status)
{
    m_unwritten = true;
    return static_cast<int>(m_store.appendRow(row, status));
}

int ChangeHistory::insert(const Row& row)
{
    const int slot = newSlot(row, rsInserted);
    m_log.push_back({logSlot(slot), 0, ckInsert});
    return slot;
}

int ChangeHistory::modify(int old, const Row& row)
{
    if (rowEquals(old, row))
        return -1;
    auto& statuses = m_store.statuses();
    const auto oldStatus = statuses[static_cast<std::size_t>(old)];
    // A row that was inserted and then changed keeps its inserted bit in the new version.
    const int slot = newSlot(row, static_cast<std::uint8_t>(rsModified | (oldStatus & rsInserted)));
    statuses[static_cast<std::size_t>(old)] = static_cast<std::uint8_t>(oldStatus | rsOriginal);
    m_log.push_back({logSlot(slot), logSlot(old), ckModify});
    return slot;
}

void ChangeHistory::remove(int slot)
{
    std::uint8_t& status = m_store.statuses()[static_cast<std::size_t>(slot)];
    status = static_cast<std::uint8_t>(status | rsDeleted);
    m_log.push_back({logSlot(slot), 0, ckDelete});
    m_unwritten = true;
}

void ChangeHistory::empty()
{
    // Emptying a table that holds nothing is no change to save.
    if (m_store.size() > 0 || !m_log.empty())
        m_unwritten = true;
    m_store.reset(m_defs.size());
    m_log.clear();
}

} // namespace filbrac::data
