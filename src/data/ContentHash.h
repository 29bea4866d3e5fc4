#pragma once
// A 64-bit fingerprint of a file's bytes (FNV-1a), to tell whether a data
// file still holds what this program last read or wrote there. Not a
// safeguard against anyone crafting a collision: only against edits.
#include <cstdint>
#include <string_view>

namespace filbrac::data {

class ContentHasher {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const { return m_state; }

private:
    std::uint64_t m_state = 14695981039346656037ull;
};

// The fingerprint of `bytes` in one step.
std::uint64_t contentHash(std::string_view bytes);

} // namespace filbrac::data
