#pragma once
// The order of a table's visible rows: a sequence of slot numbers kept in
// blocks, so that inserting, erasing and finding a position stay cheap on
// large tables, and walking position by position costs O(1) per step.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace filbrac::data {

class SlotSequence {
public:
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Slot at position pos (0 <= pos < size()).
    int at(int pos) const
    {
        const std::size_t b = index(locate(pos));
        return m_blocks[b][index(pos - m_starts[b])];
    }
    // Inserts slot in front of position pos (pos == size() appends).
    void insert(int pos, int slot);
    void erase(int pos);
    void replace(int pos, int slot)
    {
        const std::size_t b = index(locate(pos));
        m_blocks[b][index(pos - m_starts[b])] = slot;
    }
    void assign(const std::vector<int>& slots);
    void clear();

    // First position whose slot fails pred, pred being true on a prefix.
    template <class Pred>
    int partitionPoint(Pred pred) const
    {
        // First block whose last slot fails: the answer lies in it.
        auto block = std::partition_point(m_blocks.begin(), m_blocks.end(),
                                          [&](const std::vector<int>& b) { return pred(b.back()); });
        if (block == m_blocks.end())
            return m_size;
        const auto b = static_cast<std::size_t>(block - m_blocks.begin());
        auto it = std::partition_point(block->begin(), block->end(), pred);
        return m_starts[b] + static_cast<int>(it - block->begin());
    }
    // Position of slot, or -1; a linear scan.
    int find(int slot) const;

private:
    static constexpr int kBlockSize = 512;
    // Positions and block numbers are ints, never negative where they index.
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }

    int locate(int pos) const;
    void reindex(int fromBlock);

    std::vector<std::vector<int>> m_blocks;  // never an empty block
    std::vector<int> m_starts;               // position of each block's first slot
    int m_size = 0;
    mutable int m_lastBlock = 0;             // walks hit the same or the next block
};

} // namespace filbrac::data
