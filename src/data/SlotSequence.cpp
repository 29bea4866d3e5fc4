/*
 * Keeps an ordered list of ints in blocks, so an insert or erase shifts the numbers in one block
 * and the starts of later ones instead of the whole list. locate turns a position into a block
 * through m_starts, which reindex brings up to date after blocks change size. Reading can change
 * m_lastBlock even through const methods, so threads sharing a sequence need a lock.
 */
#include "SlotSequence.h"

namespace filbrac::data {

int SlotSequence::locate(int pos) const
{
    const int n = static_cast<int>(m_blocks.size());
    int b = m_lastBlock < n ? m_lastBlock : 0;
    const auto holds = [&](int block) {
        const std::size_t i = index(block);
        return pos >= m_starts[i] && pos < m_starts[i] + static_cast<int>(m_blocks[i].size());
    };
    if (holds(b))
        return b;
    if (b + 1 < n && holds(b + 1))
        return m_lastBlock = b + 1;
    // With starts 0, 512 and 1024, position 600 gives the iterator at 1024, so block 1.
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), pos);
    return m_lastBlock = static_cast<int>(it - m_starts.begin()) - 1;
}

void SlotSequence::reindex(int fromBlock)
{
    m_starts.resize(m_blocks.size());
    // Blocks before fromBlock have not changed, so their starts still hold and the later ones
    // build on them.
    for (std::size_t i = static_cast<std::size_t>(std::max(fromBlock, 0)); i < m_blocks.size(); ++i)
        m_starts[i] = i == 0 ? 0 : m_starts[i - 1] + static_cast<int>(m_blocks[i - 1].size());
    if (m_lastBlock >= static_cast<int>(m_blocks.size()))
        m_lastBlock = 0;
}

void SlotSequence::insert(int pos, int slot)
{
    if (m_blocks.empty()) {
        m_blocks.emplace_back(1, slot);
        m_size = 1;
        reindex(0);
        return;
    }
    // No block holds pos == size(), so appending goes to the last one.
    const int b = pos >= m_size ? static_cast<int>(m_blocks.size()) - 1 : locate(pos);
    std::vector<int>& block = m_blocks[index(b)];
    block.insert(block.begin() + (pos - m_starts[index(b)]), slot);
    ++m_size;
    // A block of 1025 is split into 512 and 513. The block reference must not be used after the
    // insert into m_blocks, which may move the blocks.
    if (block.size() > 2 * kBlockSize) {
        std::vector<int> tail(block.begin() + kBlockSize, block.end());
        block.resize(kBlockSize);
        m_blocks.insert(m_blocks.begin() + b + 1, std::move(tail));
    }
    reindex(b);
}

void SlotSequence::erase(int pos)
{
    const int b = locate(pos);
    std::vector<int>& block = m_blocks[index(b)];
    block.erase(block.begin() + (pos - m_starts[index(b)]));
    --m_size;
    // An empty block would break partitionPoint, which calls back() on the blocks it tests.
    if (block.empty())
        m_blocks.erase(m_blocks.begin() + b);
    reindex(b);
}

void SlotSequence::assign(const std::vector<int>& slots)
{
    m_blocks.clear();
    // Full blocks of 512 are half the split limit, so each takes 512 inserts before it splits.
    for (std::size_t i = 0; i < slots.size(); i += kBlockSize) {
        const std::size_t end = std::min(slots.size(), i + kBlockSize);
        m_blocks.emplace_back(slots.begin() + static_cast<std::ptrdiff_t>(i),
                              slots.begin() + static_cast<std::ptrdiff_t>(end));
    }
    m_size = static_cast<int>(slots.size());
    m_lastBlock = 0;
    reindex(0);
}

void SlotSequence::clear()
{
    m_blocks.clear();
    m_starts.clear();
    m_size = 0;
    m_lastBlock = 0;
}

int SlotSequence::find(int slot) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        auto it = std::find(m_blocks[b].begin(), m_blocks[b].end(), slot);
        if (it != m_blocks[b].end())
            return m_starts[b] + static_cast<int>(it - m_blocks[b].begin());
    }
    return -1;
}

} // namespace filbrac::data
