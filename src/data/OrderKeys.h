#pragma once
// The order keys of an index field's values, one per distinct text:
// categories repeat over many rows, and a collation key costs far more than
// a lookup. Ids stay valid until clear(); id 0 is null, before every text.
#include "DataPacket.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filbrac {

class OrderKeys {
public:
    // Id of the order key of a value (0 for null).
    std::uint32_t idOf(const Value& v)
    {
        const std::string* text = std::get_if<std::string>(&v);
        return text ? idOfText(*text) : 0;
    }
    // Id of the order key of a text value.
    std::uint32_t idOfText(std::string_view text);
    const std::string& key(std::uint32_t id) const { return m_keys[id]; }
    void clear();
    // The rank of each id in key order; equal keys share a rank.
    std::vector<std::uint32_t> ranks(std::uint32_t& rankCount) const;

private:
    void grow();

    std::vector<std::string> m_keys{std::string()};
    std::vector<std::string> m_texts{std::string()}; // the text of each id
    // Open addressing over the texts, looked up once per loaded row: each
    // entry is an id, 0 when empty; the table is never more than half full.
    std::vector<std::uint32_t> m_table = std::vector<std::uint32_t>(16, 0);
};

} // namespace filbrac
