#pragma once
// The order keys of an index field's values, one per distinct text:
// categories repeat over many rows, and a collation key costs far more than
// a lookup. Ids stay valid until clear(); id 0 is null, before every text.
#include "DataPacket.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filbrac::data {

class OrderKeys {
public:
    // The order key of an index value: null before every text, texts by the
    // collator. The one formula behind every id and every master's range.
    static std::string keyOf(const Value& v)
    {
        const std::string* text = std::get_if<std::string>(&v);
        return text ? keyOfText(*text) : std::string();
    }
    static std::string keyOfText(std::string_view text);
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
    // A text's length and two words that, up to 16 bytes, hold all of it:
    // a lookup then compares three numbers, and only longer texts in full.
    struct Probe {
        std::uint64_t first = 0, last = 0, length = 0;
        bool operator==(const Probe&) const = default;
    };
    struct Entry {
        Probe probe;
        std::uint32_t id = 0; // 0: empty
    };
    static Probe probeOf(std::string_view text);
    static std::size_t hashOf(const Probe& probe);
    void insert(const Probe& probe, std::uint32_t id);

    std::vector<std::string> m_keys{std::string()};
    std::vector<std::string> m_texts{std::string()}; // the text of each id
    // Open addressing, looked up once per loaded row; never more than half full.
    std::vector<Entry> m_table = std::vector<Entry>(16);
};

} // namespace filbrac::data
