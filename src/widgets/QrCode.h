#pragma once
// QR codes of UTF-8 text, as a phone's camera reads them: byte mode behind an
// ECI header that names UTF-8 (so that accents are never read in another
// character set), error correction M.
#include <cstddef>
#include <string_view>
#include <vector>

namespace filbrac::widgets {

// The modules of one code, row by row, without the quiet zone.
struct QrModules {
    int version = 0;
    int size = 0;                // modules per side
    std::vector<bool> dark;      // size * size
    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

// The largest code the phone window shows: 117 x 117 modules, about as much
// as a phone reads from a screen at arm's length.
inline constexpr int largestQrVersion = 25;

// The smallest code that holds the text. Raises an error when no code up to
// `maxVersion` holds it.
QrModules encodeQr(std::string_view utf8, int maxVersion = largestQrVersion);

// How many bytes of text one code up to `maxVersion` holds.
std::size_t qrCapacity(int maxVersion = largestQrVersion);

} // namespace filbrac::widgets
