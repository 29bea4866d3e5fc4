#pragma once
// Words and blocks of sixteen bytes, for the loops over a data file's values
// and names: GCC's vector types compile to the machine's own (SSE2, NEON).
// Where bytes are not little-endian, callers take their byte-by-byte path.
#include <bit>
#include <cstdint>
#include <cstring>

namespace filbrac::data::blocks {

constexpr bool kAvailable = std::endian::native == std::endian::little;
constexpr std::size_t kSize = 16;

using Block = unsigned char __attribute__((vector_size(16)));

inline Block splat(unsigned char c) { return Block{} + c; }

inline Block load(const char* p)
{
    Block v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(char* p, Block v) { std::memcpy(p, &v, sizeof v); }

// Words hold their bytes first byte lowest, whatever the machine's order.
inline std::uint64_t littleEndian(std::uint64_t w)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap64(w);
    return w;
}

// n bytes (up to 8) as one word, first byte lowest, the others zero.
inline std::uint64_t loadWord(const char* p, std::size_t n = 8)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return littleEndian(word);
}

inline void storeWord(char* p, std::uint64_t w)
{
    w = littleEndian(w);
    std::memcpy(p, &w, sizeof w);
}

// The bytes a comparison matched (0xFF in a vector comparison's result).
class Matches {
public:
    template <class Comparison>
    explicit Matches(Comparison matched)
    {
        using Halves = std::uint64_t __attribute__((vector_size(16)));
        const auto halves = reinterpret_cast<Halves>(matched);
        m_low = halves[0];
        m_high = halves[1];
    }
    bool any() const { return (m_low | m_high) != 0; }
    // Index of the first matched byte; any() must hold. Selected, not
    // indexed: an indexed read of the halves would go through memory.
    int first() const
    {
        const bool low = m_low != 0;
        return (low ? 0 : 8) + std::countr_zero(low ? m_low : m_high) / 8;
    }
    // Whether a byte before index k (0 to 16) matched.
    bool anyBefore(int k) const
    {
        const auto below = [](int bytes) { return bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1; };
        return ((m_low & below(k)) | (m_high & (k > 8 ? below(k - 8) : 0))) != 0;
    }

private:
    std::uint64_t m_low = 0, m_high = 0;
};

} // namespace filbrac::data::blocks
