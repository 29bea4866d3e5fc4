#pragma once
// How the attribute values of an XML data packet read: entities, character
// references and the UTF-8/ANSI choice are decoded here, because values end
// up as ANSI bytes whichever way the file was encoded. Values come as bytes
// with their length; none of them needs a NUL after it.
#include "RowStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filbrac::data {

class XmlText {
public:
    explicit XmlText(bool utf8) : m_utf8(utf8) {}
    bool utf8() const { return m_utf8; }

    // Whether the value's stored bytes differ from its raw ones.
    bool needsDecoding(std::string_view raw) const;
    // The text value, decoded, into a slot of the store. `readableAfter`:
    // bytes after the value may be read, blocks::kSize of them at least.
    void decodeInto(std::string_view raw, bool readableAfter, RowStore& rows, std::size_t slot,
                    std::size_t column) const;
    // The value as stored ANSI bytes.
    std::string text(std::string_view raw) const;
    // A number column's value; nullopt reads as null.
    std::optional<double> number(std::string_view raw) const;
    // A RowState value. Throws the packet mismatch error when it is not a
    // status (a byte's value, digits only).
    std::uint8_t rowState(std::string_view raw) const;

private:
    bool m_utf8;
};

// The common "-12.34" the way XmlText::number reads it, without the slow
// path: false for any other text (which XmlText::number still reads).
bool readPlainNumber(std::string_view text, double& value);

// The unsigned decimal number that is the whole text, if it is one.
std::optional<std::uint64_t> parseUnsigned(std::string_view text);

} // namespace filbrac::data
