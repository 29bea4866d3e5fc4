/*
 * Turns text into QR modules through libqrencode and copies them out, so that callers never hold
 * the library's own objects. encodeQr compares the length with qrCapacity before it encodes.
 * qrCapacity finds that limit by trial encodings and remembers it for each version. Both judge a
 * result by the version that comes back, not by the one asked for.
 */
#include "QrCode.h"

#include "Errors.h"

#include <qrencode.h>

#include <map>
#include <memory>
#include <string>

namespace filbrac::widgets {

namespace {

constexpr unsigned utf8Eci = 26;

struct InputDeleter {
    void operator()(QRinput* input) const { QRinput_free(input); }
};
struct CodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using CodePtr = std::unique_ptr<QRcode, CodeDeleter>;

// The code of the text, or nothing when it does not fit in `version` (0: any).
CodePtr encode(std::string_view utf8, int version)
{
    std::unique_ptr<QRinput, InputDeleter> input(QRinput_new2(version, QR_ECLEVEL_M));
    if (!input)
        throw filbrac::data::Error("Code QR impossible \u00e0 pr\u00e9parer");
    if (QRinput_appendECIheader(input.get(), utf8Eci) != 0
        || QRinput_append(input.get(), QR_MODE_8, static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char*>(utf8.data())) != 0)
        return nullptr;
    return CodePtr(QRcode_encodeInput(input.get()));
}

} // namespace

QrModules encodeQr(std::string_view utf8, int maxVersion)
{
    CodePtr code;
    // The limit is measured at maxVersion, but the text is encoded with version 0, which lets the
    // library choose the smallest code.
    if (utf8.size() <= qrCapacity(maxVersion))
        code = encode(utf8, 0);
    if (!code || code->version > maxVersion)
        throw filbrac::data::Error("Le texte est trop long pour un code QR (" + std::to_string(utf8.size())
                                   + " octets)");
    QrModules modules;
    modules.version = code->version;
    modules.size = code->width;
    const std::size_t count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    modules.dark.resize(count);
    // The lowest bit of each module byte is its colour, 1 for dark; the higher bits describe the
    // module's role and are dropped.
    for (std::size_t i = 0; i < count; ++i)
        modules.dark[i] = (code->data[i] & 1) != 0;
    return modules;
}

std::size_t qrCapacity(int maxVersion)
{
    // Found once per version by trying: the library knows its tables best.
    static std::map<int, std::size_t> known;
    if (const auto found = known.find(maxVersion); found != known.end())
        return found->second;
    std::size_t fits = 0;
    std::size_t fails = 8000;
    // Halves the gap between a length that fits and one that does not: 0 and 8000 try 4000, more
    // than any QR code holds, then 2000, until the two are neighbours after about 13 tries.
    while (fails - fits > 1) {
        const std::size_t middle = (fits + fails) / 2;
        // The library grows a code past the version asked when the text needs it.
        const CodePtr code = encode(std::string(middle, 'a'), maxVersion);
        if (code && code->version <= maxVersion)
            fits = middle;
        else
            fails = middle;
    }
    known[maxVersion] = fits;
    return fits;
}

} // namespace filbrac::widgets
