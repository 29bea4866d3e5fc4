/*
 * Carries the state from one add to the next, so content added in pieces hashes as it would whole.
 */
#include "ContentHash.h"

namespace filbrac::data {

void ContentHasher::add(std::string_view bytes)
{
    std::uint64_t h = m_state;
    for (const char c : bytes) {
        // Unsigned, or bytes from 0x80 up could sign-extend into the high bits.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    m_state = h;
}

std::uint64_t contentHash(std::string_view bytes)
{
    ContentHasher hasher;
    hasher.add(bytes);
    return hasher.value();
}

} // namespace filbrac::data
