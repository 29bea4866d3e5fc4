#include "OrderKeys.h"

#include "Collation.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace filbrac {

namespace {

std::uint64_t load(const char* p, std::size_t n)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return word;
}

// Whole words, the short tail read as overlapping loads (as wyhash does):
// category names are short, and a byte-at-a-time hash, or a tail copied
// byte by byte, would cost more than the rest of the lookup.
std::uint64_t hashOf(std::string_view s)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = n * kMultiplier;
    std::uint64_t tail;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            h = (h ^ load(p + i, 8)) * kMultiplier;
        tail = load(p + n - 8, 8);
    } else if (n >= 4) {
        tail = load(p, 4) | load(p + n - 4, 4) << 32;
    } else {
        tail = n == 0 ? 0 : load(p, 1) | load(p + n / 2, 1) << 8 | load(p + n - 1, 1) << 16;
    }
    h = (h ^ tail) * kMultiplier;
    return h ^ (h >> 29);
}

bool sameText(const std::string& a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

std::uint32_t OrderKeys::idOfText(std::string_view text)
{
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t at = hashOf(text) & mask;; at = (at + 1) & mask) {
        const std::uint32_t id = m_table[at];
        if (id == 0)
            break;
        if (sameText(m_texts[id], text))
            return id;
    }
    const auto id = static_cast<std::uint32_t>(m_keys.size());
    m_keys.push_back('\x01' + collationKey(std::string(text)));
    m_texts.emplace_back(text);
    if (2 * m_texts.size() > m_table.size())
        grow();
    else
        for (std::size_t at = hashOf(text) & mask;; at = (at + 1) & mask)
            if (m_table[at] == 0) {
                m_table[at] = id;
                break;
            }
    return id;
}

void OrderKeys::grow()
{
    m_table.assign(m_table.size() * 2, 0);
    const std::size_t mask = m_table.size() - 1;
    for (std::uint32_t id = 1; id < m_texts.size(); ++id)
        for (std::size_t at = hashOf(m_texts[id]) & mask;; at = (at + 1) & mask)
            if (m_table[at] == 0) {
                m_table[at] = id;
                break;
            }
}

void OrderKeys::clear()
{
    m_keys.resize(1);
    m_texts.resize(1);
    m_table.assign(16, 0);
}

std::vector<std::uint32_t> OrderKeys::ranks(std::uint32_t& rankCount) const
{
    std::vector<std::uint32_t> ids(m_keys.size());
    std::iota(ids.begin(), ids.end(), 0u);
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return m_keys[a] < m_keys[b]; });
    std::vector<std::uint32_t> rank(m_keys.size());
    rankCount = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && m_keys[ids[i]] != m_keys[ids[i - 1]])
            ++rankCount;
        rank[ids[i]] = rankCount;
    }
    ++rankCount;
    return rank;
}

} // namespace filbrac
