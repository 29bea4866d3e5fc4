/*
 * Gives each distinct text a small id with its collation key, and ranks the ids in key order. An
 * id is an index into both m_keys and m_texts, so the two grow together, and index 0 is held by
 * null. idOfText looks a text up in the hash table and, when it is new, stores key and text and
 * then enters the id, doubling a table that would pass half full.
 */
#include "OrderKeys.h"

#include "ByteBlocks.h"
#include "Collation.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace filbrac::data {

// Overlapping loads (as wyhash reads a short tail) cover every byte of a text
// of up to 16 bytes without a loop or a byte-by-byte copy.
OrderKeys::Probe OrderKeys::probeOf(std::string_view text)
{
    using blocks::loadWord;
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8)
        return {loadWord(p, 8), loadWord(p + n - 8, 8), n};
    if (n >= 4)
        return {loadWord(p, 4), loadWord(p + n - 4, 4), n};
    // One to three bytes are covered by first, middle and last, which may coincide; the length
    // keeps "a" and "aa" apart.
    if (n > 0)
        return {loadWord(p, 1) | loadWord(p + n / 2, 1) << 8 | loadWord(p + n - 1, 1) << 16, 0, n};
    return {};
}

std::size_t OrderKeys::hashOf(const Probe& probe)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const std::uint64_t h = ((probe.first * kMultiplier) ^ probe.last ^ probe.length) * kMultiplier;
    // The table mask takes low bits only, so high ones are folded in.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

std::string OrderKeys::keyOfText(std::string_view text)
{
    // The leading byte puts even an empty text after null's empty key.
    return '\x01' + collationKey(text);
}

std::uint32_t OrderKeys::idOfText(std::string_view text)
{
    const Probe probe = probeOf(text);
    const std::size_t mask = m_table.size() - 1;
    // The search ends because some slots are always empty.
    for (std::size_t at = hashOf(probe) & mask; m_table[at].id != 0; at = (at + 1) & mask) {
        const Entry& entry = m_table[at];
        if (entry.probe == probe && (text.size() <= 16 || m_texts[entry.id] == text))
            return entry.id;
    }
    const auto id = static_cast<std::uint32_t>(m_keys.size());
    m_keys.push_back(keyOfText(text));
    m_texts.emplace_back(text);
    if (2 * m_texts.size() > m_table.size()) {
        std::vector<Entry> old(m_table.size() * 2);
        old.swap(m_table);
        for (const Entry& entry : old)
            if (entry.id != 0)
                insert(entry.probe, entry.id);
    }
    insert(probe, id);
    return id;
}

void OrderKeys::insert(const Probe& probe, std::uint32_t id)
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t at = hashOf(probe) & mask;
    while (m_table[at].id != 0)
        at = (at + 1) & mask;
    m_table[at] = {probe, id};
}

void OrderKeys::clear()
{
    m_keys.resize(1);
    m_texts.resize(1);
    m_table.assign(16, Entry{});
}

std::vector<std::uint32_t> OrderKeys::ranks(std::uint32_t& rankCount) const
{
    std::vector<std::uint32_t> ids(m_keys.size());
    std::iota(ids.begin(), ids.end(), 0u);
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return m_keys[a] < m_keys[b]; });
    std::vector<std::uint32_t> rank(m_keys.size());
    rankCount = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Different texts may have equal keys: ranks 0, 1, 1, 2 give a count of 3.
        if (i > 0 && m_keys[ids[i]] != m_keys[ids[i - 1]])
            ++rankCount;
        rank[ids[i]] = rankCount;
    }
    ++rankCount;
    return rank;
}

} // namespace filbrac::data
