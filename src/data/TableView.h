#pragma once
// What a table shows: its visible slots in row order (an index field's
// collated order when it has one), the part of them that a master's current
// row selects, and the cursor within that part with its start and end marks.
// Positions count along the whole order; display rows count from the start
// of the selected part.
#include "OrderKeys.h"
#include "RowStore.h"
#include "SlotSequence.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace filbrac::data {

class TableView {
public:
    // --- order ---
    // The stored column the rows are ordered by, or -1 for the stored order.
    void setIndexColumn(int column) { m_indexCol = column; }
    int indexColumn() const { return m_indexCol; }
    bool indexed() const { return m_indexCol >= 0; }
    // Orders the store's visible slots afresh; rows of equal keys keep the
    // store's order. The cursor is left for the caller to place.
    void rebuild(const RowStore& store);
    // No rows and no cursor; the range is kept (no range when `dropRange`).
    void clear(bool dropRange);

    // --- the selected part ---
    // Selects the rows whose index key is `key` (or every row when `active`
    // is false); true when the selection changed.
    bool setRange(bool active, const std::string& key);
    int count() const { return m_hi - m_lo; }
    int size() const { return m_order.size(); }
    int firstPosition() const { return m_lo; }
    bool inView(int pos) const { return pos >= m_lo && pos < m_hi; }
    int slotAt(int pos) const { return m_order.at(pos); }
    // The position of display row `display`, clamped into the part; -1 when it is empty.
    int clampDisplay(int display) const;
    // The first display row whose slot matches, else `display` clamped into
    // the part (0 when it is empty).
    template <class Match>
    int displayWhere(const Match& match, int display) const
    {
        for (int p = m_lo; p < m_hi; ++p)
            if (match(m_order.at(p)))
                return p - m_lo;
        return count() == 0 ? 0 : std::clamp(display, 0, count() - 1);
    }

    // --- rows coming and going ---
    // The order key id of a row about to be stored under a new slot, noted for that slot.
    void noteNewSlot(const Row& row);
    // Places a new slot: after its key's rows when indexed, else at
    // `defaultPos`. The cursor goes to it, or to display row `display` when it
    // falls outside the part.
    void placeNew(int slot, int defaultPos, int display);
    // Puts `slot` in the current row's place; a new key moves it after the
    // rows that already have that key.
    void replaceCurrent(int slot);
    // Takes the current row out; the cursor stays on the same display row.
    void removeCurrent();

    // --- cursor ---
    int position() const { return m_cur; }    // -1: no current row
    int currentSlot() const { return m_order.at(m_cur); }
    int displayOfCurrent() const { return m_cur < 0 ? -1 : m_cur - m_lo; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    // The first row, with Bof and Eof telling only whether the part is empty.
    void resetCursor();
    // The last row (or none), marks as an empty part would set them.
    void toLastQuietly();
    // Start and end marks set only when the part is empty.
    void settleFlags() { m_bof = m_eof = count() == 0; }
    void clearFlags() { m_bof = m_eof = false; }
    // Moves within the part; returns the distance moved.
    int moveBy(int distance);
    // Moves to `slot`, expected at `pos` before the order last changed;
    // returns the distance moved, 0 when it is outside the part or current.
    int moveToSlot(int pos, int slot);

private:
    const std::string& keyOf(int slot) const { return m_keys.key(m_keyIds[static_cast<std::size_t>(slot)]); }
    int upperBound(const std::string& key) const;
    void updateBounds();
    std::vector<int> sortedByKey(const std::vector<int>& visible) const;

    int m_indexCol = -1;
    OrderKeys m_keys;
    std::vector<std::uint32_t> m_keyIds; // indexed tables: order key of each slot
    SlotSequence m_order;                // the visible slots in row order
    bool m_rangeActive = false;
    std::string m_rangeKey;
    int m_lo = 0;                        // the selected part: positions [m_lo, m_hi)
    int m_hi = 0;
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace filbrac::data
