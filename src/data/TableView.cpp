/*
 * Keeps the visible slots in row order, the bounds of the selected part and a cursor, all as
 * positions in that order. With an index column, the order stays sorted by key, and the bounds and
 * insert positions are found by binary search on it. A new slot's key must be noted before the
 * slot is placed or replaces the current row. Changes to the order refresh the bounds before the
 * cursor is checked against them.
 */
#include "TableView.h"

#include <algorithm>
#include <numeric>

namespace filbrac::data {

void TableView::rebuild(const RowStore& store)
{
    std::vector<int> visible;
    visible.reserve(store.size());
    for (std::size_t s = 0; s < store.size(); ++s)
        if (isVisibleStatus(store.statuses()[s]))
            visible.push_back(static_cast<int>(s));
    m_keys.clear();
    // One id for each slot, hidden ones included, because ids are looked up by slot number. Slots
    // without text in the index column keep 0.
    m_keyIds.assign(store.size(), 0);
    if (indexed()) {
        const auto column = static_cast<std::size_t>(m_indexCol);
        for (int s : visible) {
            const auto slot = static_cast<std::size_t>(s);
            if (store.kind(slot, column) == RowStore::Text)
                m_keyIds[slot] = m_keys.idOfText(store.text(slot, column));
        }
        visible = sortedByKey(visible);
    }
    m_order.assign(visible);
    updateBounds();
}

// A counting sort on key ranks; stable, so equal categories keep the
// packet's order.
std::vector<int> TableView::sortedByKey(const std::vector<int>& visible) const
{
    std::uint32_t rankCount = 0;
    const std::vector<std::uint32_t> rank = m_keys.ranks(rankCount);
    const auto rankOf = [&](int s) { return rank[m_keyIds[static_cast<std::size_t>(s)]]; };
    // Counts are shifted by one so that the running sum gives each rank's first place. Ranks 1, 0,
    // 1 give 0, 1, 3: the slots go to places 1, 0 and 2.
    std::vector<std::size_t> next(rankCount + 1, 0);
    for (int s : visible)
        ++next[rankOf(s) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<int> sorted(visible.size());
    for (int s : visible)
        sorted[next[rankOf(s)]++] = s;
    return sorted;
}

void TableView::clear(bool dropRange)
{
    m_keyIds.clear();
    m_keys.clear();
    m_order.clear();
    if (dropRange) {
        m_rangeActive = false;
        m_rangeKey.clear();
    }
    updateBounds();
    m_cur = -1;
    settleFlags();
}

// Leaves the cursor alone, so it may now lie outside the part; the result tells the caller whether
// the selection changed.
bool TableView::setRange(bool active, const std::string& key)
{
    const bool changed = active != m_rangeActive || key != m_rangeKey;
    m_rangeActive = active;
    m_rangeKey = key;
    updateBounds();
    return changed;
}

void TableView::updateBounds()
{
    // Equal keys stand together: with keys A, B, B, C and range B, the part is positions 1 up to
    // but not including 3.
    if (m_rangeActive && indexed()) {
        m_lo = m_order.partitionPoint([&](int s) { return keyOf(s) < m_rangeKey; });
        m_hi = m_order.partitionPoint([&](int s) { return keyOf(s) <= m_rangeKey; });
    } else {
        m_lo = 0;
        m_hi = m_order.size();
    }
}

int TableView::upperBound(const std::string& key) const
{
    return m_order.partitionPoint([&](int s) { return keyOf(s) <= key; });
}

int TableView::clampDisplay(int display) const
{
    if (count() == 0)
        return -1;
    return m_lo + std::clamp(display, 0, count() - 1);
}

// Appends, so it must be called once for each new slot, in slot order, or later ids would belong
// to the wrong slots.
void TableView::noteNewSlot(const Row& row)
{
    m_keyIds.push_back(indexed() ? m_keys.idOf(row[static_cast<std::size_t>(m_indexCol)]) : 0);
}

void TableView::placeNew(int slot, int defaultPos, int display)
{
    const int pos = indexed() ? upperBound(keyOf(slot)) : defaultPos;
    m_order.insert(pos, slot);
    updateBounds();
    m_cur = inView(pos) ? pos : clampDisplay(display);
}

void TableView::replaceCurrent(int slot)
{
    // With the same key the row keeps its place, and the bounds stay right.
    if (!indexed() || keyOf(slot) == keyOf(currentSlot())) {
        m_order.replace(m_cur, slot);
        return;
    }
    const int display = m_cur - m_lo;
    // Removed before the search, so that the position found fits the order without the old row.
    m_order.erase(m_cur);
    const int pos = upperBound(keyOf(slot));
    m_order.insert(pos, slot);
    updateBounds();
    m_cur = inView(pos) ? pos : clampDisplay(display);
}

void TableView::removeCurrent()
{
    const int display = m_cur - m_lo;
    m_order.erase(m_cur);
    updateBounds();
    // Taking out the last row of the part moves the cursor to the row before it, or to -1 when
    // none is left.
    m_cur = clampDisplay(display);
}

void TableView::first()
{
    m_cur = count() > 0 ? m_lo : -1;
    m_bof = true;
    m_eof = count() == 0;
}

void TableView::last()
{
    m_cur = count() > 0 ? m_hi - 1 : -1;
    m_eof = true;
    m_bof = count() == 0;
}

void TableView::resetCursor()
{
    m_cur = count() > 0 ? m_lo : -1;
    settleFlags();
}

void TableView::toLastQuietly()
{
    m_cur = count() > 0 ? m_hi - 1 : -1;
    settleFlags();
}

// Only a move cut short sets a mark. In a part [3, 8) with the cursor at 6, moving by 5 stops at
// 7, returns 1 and sets Eof; moving by 1 also reaches 7 but leaves Eof unset.
int TableView::moveBy(int distance)
{
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    m_bof = m_eof = false;
    if (count() == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    // Added in a wider type, as a large distance could overflow an int.
    const long long wanted = static_cast<long long>(m_cur) + distance;
    const int target = static_cast<int>(std::clamp<long long>(wanted, m_lo, m_hi - 1));
    const int moved = target - m_cur;
    if (moved != distance) {
        if (distance > 0)
            m_eof = true;
        else
            m_bof = true;
    }
    m_cur = target;
    return moved;
}

// Tries the expected position first. Otherwise an indexed order is searched from the first row
// with the slot's key, and a stored order at the two neighbours before a full search.
int TableView::moveToSlot(int pos, int slot)
{
    if (pos >= m_order.size() || m_order.at(pos) != slot) {
        if (indexed()) {
            const std::string& key = keyOf(slot);
            pos = m_order.partitionPoint([&](int s) { return keyOf(s) < key; });
            while (pos < m_order.size() && m_order.at(pos) != slot)
                ++pos;
        } else if (pos > 0 && m_order.at(pos - 1) == slot) {
            --pos; // a dropped new row stood in front
        } else if (pos + 1 < m_order.size() && m_order.at(pos + 1) == slot) {
            ++pos; // a posted new row now stands in front
        } else {
            pos = m_order.find(slot);
        }
    }
    if (!inView(pos) || pos == m_cur)
        return 0;
    const int moved = pos - m_cur;
    m_cur = pos;
    m_bof = m_eof = false;
    return moved;
}

} // namespace filbrac::data
