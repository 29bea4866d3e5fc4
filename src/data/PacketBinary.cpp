// The binary data packet. Header and column layout are fixed (the embedded
// packets must come out at 57, 119 and 131 bytes); after the dataset
// parameters come the rows, each as its status byte, a null bitmap (bit set:
// null) and the values that are not null: a text as its length prefix and
// bytes, a number in its column's size. The change log travels as the dataset
// parameter CHANGE_LOG, an array of unsigned 32-bit numbers.
#include "NumberText.h"
#include "PacketFormat.h"
#include "PacketIO.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace filbrac::data {

namespace {

constexpr unsigned char kSignature[4] = {0x96, 0x19, 0xE0, 0xBD};
constexpr unsigned char kOldSignature[4] = {0xCD, 0xAB, 0x00, 0x00};
// The sum of what writeBinaryPacket puts before the first column: 4 + 2 + 2 + 4 + 2 + 4 + 4 + 2
// bytes.
constexpr std::uint32_t kHeaderSize = 24;
constexpr std::uint32_t kPacketFlags = 3;
// Applied when a field name is read; a name is written with up to 255 bytes.
constexpr std::size_t kMaxNameLength = 31;

// Type codes of a type descriptor's high half.
constexpr std::uint16_t kSigned = 1;
constexpr std::uint16_t kUnsigned = 2;
constexpr std::uint16_t kFloat = 4;
constexpr std::uint16_t kText = 73;           // variable length, NUL-ended
constexpr std::uint16_t kUnsignedArray = 66;  // variable length, 32-bit items

// A bit, not a type of its own: 73 and 66 both contain it, which is how readParam knows that a
// length comes before the value.
constexpr std::uint16_t kVariableLength = 64;

// --- writing ---

class Writer {
public:
    std::string bytes;

    void u8(std::uint8_t v) { bytes += static_cast<char>(v); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    // Writes the low `size` bytes, lowest first: 0x1234 in two bytes gives 34 12. Reader::get is
    // the reverse.
    void put(std::uint64_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void name(std::string_view n)
    {
        // The length is stored in one byte, so a longer name is cut to match it.
        n = n.substr(0, 255);
        u8(static_cast<std::uint8_t>(n.size()));
        bytes.append(n);
    }
    void descriptor(std::uint16_t type, std::uint16_t size) { u32((std::uint32_t(type) << 16) | size); }
    // Overwrites two bytes that are already there, for a value known only after later parts are
    // written.
    void patch16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// How a column's values are laid out.
struct Column {
    std::uint16_t type = kText;
    // For text this is the size of the length prefix, not of the text itself.
    std::uint16_t size = 1;
};

std::uint16_t prefixSizeFor(std::uint64_t length)
{
    // 255 bytes still take a one-byte prefix, 256 take two and 65536 take four.
    return length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : 4;
}

Column columnOf(const FieldDef& field)
{
    const std::string& t = field.xmlType;
    // Single-precision columns are written as doubles: their values may hold more.
    if (t == "r8" || t == "r4")
        return {kFloat, 8};
    static constexpr std::pair<std::string_view, Column> kIntegers[] = {
        {"i1", {kSigned, 1}}, {"i2", {kSigned, 2}}, {"i4", {kSigned, 4}}, {"i8", {kSigned, 8}},
        {"ui1", {kUnsigned, 1}}, {"ui2", {kUnsigned, 2}}, {"ui4", {kUnsigned, 4}}};
    for (const auto& [name, column] : kIntegers)
        if (t == name)
            return column;
    // Any type not listed above is stored as text. The width is only a first measure for the
    // prefix, which writeBinaryPacket widens when a text is longer.
    return {kText, prefixSizeFor(static_cast<std::uint64_t>(std::max(field.width, 0)))};
}

void writeColumn(Writer& w, const FieldDef& field, const Column& column)
{
    w.name(field.name);
    w.descriptor(column.type, column.size);
    w.u16(static_cast<std::uint16_t>(field.attributes));
    std::uint16_t params = 0;
    const bool hasWidth = column.type == kText;
    // Each true condition adds one. The count must match the blocks written below, since the
    // reader loops by it and would otherwise take the next column for a parameter.
    params += hasWidth;
    params += !field.subtype.empty();
    w.u16(params);
    if (hasWidth) {
        const auto width = static_cast<std::uint32_t>(std::max(field.width, 0));
        w.name("WIDTH");
        const std::uint16_t size = width <= 0xFFFF ? 2 : 4;
        w.descriptor(kUnsigned, size);
        w.put(width, size);
    }
    if (!field.subtype.empty()) {
        // Leaves room for the closing NUL, which the 16-bit length includes: 65534 + 1 is the most
        // it can hold.
        const std::string_view subtype = std::string_view(field.subtype).substr(0, 0xFFFE);
        w.name("SUBTYPE");
        w.descriptor(kText, 2);
        w.u16(static_cast<std::uint16_t>(subtype.size() + 1));
        w.bytes.append(subtype);
        w.u8(0);
    }
}

// A number as an integer column holds it: whole, saturated to the column's range.
std::uint64_t integerBits(double d, const Column& column)
{
    const int bits = 8 * column.size;
    if (std::isnan(d))
        return 0;
    // Cutting the fraction before the range checks makes 127.9 fit a one-byte column as 127.
    d = std::trunc(d);
    if (column.type == kSigned) {
        // Values are saturated before the cast because converting a double outside the integer's
        // range is undefined. In one byte the limit is 128, so 300 becomes 127 and -300 becomes
        // -128, stored as 80 hex.
        const double limit = std::ldexp(1.0, bits - 1); // 2^(bits-1)
        if (d >= limit)
            return (std::uint64_t(1) << (bits - 1)) - 1;
        if (d < -limit)
            return std::uint64_t(1) << (bits - 1);
        // Going through int64 gives the two's complement pattern, of which put keeps the low
        // bytes: -2 in one byte is FE hex.
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
    }
    const double limit = std::ldexp(1.0, bits);
    if (d <= 0)
        return 0;
    // Shifting a 64-bit one by 64 is undefined, so that width takes its maximum from ~0.
    if (d >= limit)
        return bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    return static_cast<std::uint64_t>(d);
}

// Call it only for a value that fits() accepts: std::get throws when a number column is given null
// or a text.
void writeValue(Writer& w, const Column& column, const Value& value)
{
    if (column.type == kText) {
        std::string_view text;
        std::string number;
        if (const auto* s = std::get_if<std::string>(&value)) {
            text = *s;
        } else {
            // A number in a text column is written in the data file's notation, 2.5 as "2.5"
            // whatever the locale.
            number = formatPacketNumber(std::get<double>(value));
            text = number;
        }
        const std::uint64_t limit = column.size == 1 ? 0xFF : column.size == 2 ? 0xFFFF : 0xFFFFFFFF;
        // The prefix and the bytes after it must agree, so the text is cut before its size is
        // written. With the prefix widened beforehand, this touches only texts too long for 32
        // bits.
        text = text.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), limit)));
        w.put(text.size(), column.size);
        w.bytes.append(text);
        return;
    }
    const double d = std::get<double>(value);
    if (column.type == kFloat && column.size == 8) {
        // The double's own bits are stored, so it reads back exactly, unlike a number written as
        // text.
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        w.put(bits, 8);
    } else if (column.type == kFloat) {
        const float f = static_cast<float>(d);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        w.put(bits, 4);
    } else {
        w.put(integerBits(d, column), column.size);
    }
}

// A text in a number column does not fit; its null bit is then set and no bytes are written for
// it.
bool fits(const Column& column, const Value& value)
{
    if (isNull(value))
        return false;
    return column.type == kText || std::holds_alternative<double>(value);
}

// --- reading ---

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    // Must not pass the end of the bytes, or remaining() would wrap round to a huge number.
    // Callers that set it check the new position first.
    std::size_t pos = 0;

    std::size_t remaining() const { return m_bytes.size() - pos; }
    void need(std::size_t n) const
    {
        // Compared with what is left rather than by adding to pos, so a huge n cannot overflow the
        // sum.
        if (n > remaining())
            throwPacketMismatch();
    }
    std::uint64_t get(int size)
    {
        need(static_cast<std::size_t>(size));
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(m_bytes[pos + static_cast<std::size_t>(i)])) << (8 * i);
        pos += static_cast<std::size_t>(size);
        return v;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(get(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(get(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(get(4)); }
    // The result points into the packet's bytes and is valid as long as they are; name() makes a
    // copy.
    std::string_view take(std::size_t n)
    {
        need(n);
        const std::string_view s = m_bytes.substr(pos, n);
        pos += n;
        return s;
    }
    std::string name() { return std::string(take(u8())); }

private:
    std::string_view m_bytes;
};

// One parameter: its name and its raw value bytes, decoded as the caller needs.
struct Param {
    std::string name;
    std::uint16_t type = 0;
    std::uint16_t size = 0;
    std::string_view value;
};

bool isPrefixSize(std::uint16_t size) { return size == 1 || size == 2 || size == 4; }

Param readParam(Reader& r)
{
    Param p;
    p.name = r.name();
    const std::uint32_t descriptor = r.u32();
    p.type = static_cast<std::uint16_t>(descriptor >> 16);
    p.size = static_cast<std::uint16_t>(descriptor & 0xFFFF);
    // For a variable-length type the size is that of the length prefix; for the others below it is
    // the size of the value.
    if (p.type & kVariableLength) {
        if (!isPrefixSize(p.size))
            throwPacketMismatch();
        const std::uint64_t length = r.get(p.size);
        if (length > r.remaining())
            throwPacketMismatch();
        p.value = r.take(static_cast<std::size_t>(length));
    } else {
        // littleEndian takes in at most eight bytes, so a longer fixed value is refused.
        if (p.size > 8)
            throwPacketMismatch();
        p.value = r.take(p.size);
    }
    return p;
}

std::uint64_t littleEndian(std::string_view bytes)
{
    // Bytes that are absent count as zero, so a two-byte and a four-byte WIDTH are read alike.
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

std::string textParam(const Param& p)
{
    std::string_view v = p.value;
    if (!v.empty() && v.back() == '\0')
        v.remove_suffix(1);
    // Cuts at the first NUL inside the text; without one, find gives npos and the whole text
    // stays.
    return std::string(v.substr(0, v.find('\0')));
}

// Turns a descriptor into the field's type name and also fills `column`, which readValue needs
// later to know how many bytes each value takes. A type and size pair that is not listed throws.
FieldDef fieldOf(const std::string& name, std::uint16_t type, std::uint16_t size, Column& column)
{
    FieldDef f;
    // Ends the name at a NUL or at 31 bytes, whichever comes first; npos loses to 31.
    f.name = name.substr(0, std::min(name.find('\0'), kMaxNameLength));
    column = {type, size};
    if (type == kText && isPrefixSize(size)) {
        f.xmlType = "string";
    } else if (type == kFloat && size == 8) {
        f.xmlType = "r8";
    } else if (type == kFloat && size == 4) {
        f.xmlType = "r4";
    } else if (type == kSigned && (size == 1 || size == 2 || size == 4 || size == 8)) {
        f.xmlType = size == 1 ? "i1" : size == 2 ? "i2" : size == 4 ? "i4" : "i8";
    } else if (type == kUnsigned && (size == 1 || size == 2 || size == 4)) {
        f.xmlType = size == 1 ? "ui1" : size == 2 ? "ui2" : "ui4";
    } else {
        throwInvalidFieldType();
    }
    return f;
}

Value readValue(Reader& r, const Column& column)
{
    if (column.type == kText) {
        const std::uint64_t length = r.get(column.size);
        if (length > r.remaining())
            throwPacketMismatch();
        return std::string(r.take(static_cast<std::size_t>(length)));
    }
    const std::uint64_t bits = r.get(column.size);
    if (column.type == kFloat && column.size == 8) {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    if (column.type == kFloat) {
        const auto b32 = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        return static_cast<double>(f);
    }
    if (column.type == kSigned) {
        // Moves the value's sign bit to the top and back, which copies it into the upper bits: the
        // byte FE is shifted by 56 and comes back as -2, not 254.
        const int shift = 64 - 8 * column.size;
        // Values are held as doubles, so an eight-byte integer beyond 2^53 is rounded to the
        // nearest one.
        return static_cast<double>(static_cast<std::int64_t>(bits << shift) >> shift);
    }
    return static_cast<double>(bits);
}

} // namespace

bool looksLikeBinaryPacket(std::string_view bytes)
{
    // Four bytes settle this case; the other signature also needs its two version numbers, hence
    // eight.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kOldSignature, 4) == 0)
        return true;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 4) != 0)
        return false;
    Reader r(bytes);
    r.pos = 4;
    const std::uint16_t major = r.u16();
    const std::uint16_t minor = r.u16();
    return major <= 3 && minor <= 3;
}

std::string writeBinaryPacket(const DataPacket& packet)
{
    Writer w;
    // A rough estimate that saves reallocations; the text grows past it when needed.
    w.bytes.reserve(128 + packet.rows.size() * 32 + packet.changeLog.size() * 12);
    w.bytes.append(reinterpret_cast<const char*>(kSignature), 4);
    w.u16(1);
    w.u16(0);
    w.u32(kHeaderSize);
    w.u16(static_cast<std::uint16_t>(packet.fields.size()));
    w.u32(static_cast<std::uint32_t>(packet.rows.size()));
    w.u32(kPacketFlags);
    // Where the rows start is known only after columns and dataset parameters are written, so the
    // place is remembered and filled in later.
    const std::size_t rowOffsetAt = w.bytes.size();
    w.u16(0);

    std::vector<Column> columns;
    for (std::size_t c = 0; c < packet.fields.size(); ++c) {
        Column column = columnOf(packet.fields[c]);
        // Must be settled before writeColumn stores the prefix size: a column of width 10 with a
        // 300-byte text gets two bytes instead of one.
        if (column.type == kText) {
            // The length prefix must hold the longest text too, not just the width.
            for (const Row& row : packet.rows)
                if (c < row.size())
                    if (const auto* s = std::get_if<std::string>(&row[c]))
                        column.size = std::max(column.size, prefixSizeFor(s->size()));
        }
        columns.push_back(column);
        writeColumn(w, packet.fields[c], column);
    }
    if (packet.changeLog.empty()) {
        w.u16(0);
    } else {
        w.u16(1);
        w.name("CHANGE_LOG");
        w.descriptor(kUnsignedArray, 4);
        // The length is in bytes, twelve for each entry; the reader refuses one that is not a
        // multiple of twelve.
        w.u32(static_cast<std::uint32_t>(packet.changeLog.size() * 3 * 4));
        for (const ChangeLogEntry& e : packet.changeLog) {
            w.u32(e.slot);
            w.u32(e.original);
            w.u32(e.kind);
        }
    }
    // 0 stands for "right after the dataset parameters" when the offset does not fit.
    if (w.bytes.size() <= 0xFFFF)
        w.patch16(rowOffsetAt, static_cast<std::uint16_t>(w.bytes.size()));

    // One bit per column, rounded up to whole bytes: nine columns take two.
    const std::size_t bitmapSize = (columns.size() + 7) / 8;
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        const Row& row = packet.rows[r];
        // A row without a recorded state gets 0.
        w.u8(r < packet.rowStates.size() ? packet.rowStates[r] : 0);
        const std::size_t bitmapAt = w.bytes.size();
        // Starts with every column marked as present; the loop sets the bits of the nulls. It
        // keeps a position, not a pointer, because appending values may move the buffer.
        w.bytes.append(bitmapSize, '\0');
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Value none;
            // A row shorter than the column list counts as null in the columns it lacks.
            const Value& value = c < row.size() ? row[c] : none;
            if (fits(columns[c], value))
                writeValue(w, columns[c], value);
            else
                w.bytes[bitmapAt + c / 8] = static_cast<char>(w.bytes[bitmapAt + c / 8] | (1 << (c % 8)));
        }
    }
    return w.bytes;
}

StoredPacket readBinaryPacketStored(std::string_view bytes)
{
    Reader r(bytes);
    r.need(kHeaderSize);
    // Skips the signature and version, which looksLikeBinaryPacket looks at.
    r.pos = 8;
    const std::uint32_t headerSize = r.u32();
    const std::uint16_t columnCount = r.u16();
    const std::uint32_t rowCount = r.u32();
    r.u32(); // packet flags
    const std::uint16_t rowOffset = r.u16();
    // A header longer than 24 bytes is accepted and its extra bytes are skipped by the jump below.
    if (headerSize < kHeaderSize || headerSize > bytes.size())
        throwPacketMismatch();
    r.pos = headerSize;

    StoredPacket packet;
    std::vector<Column> columns;
    for (std::uint16_t c = 0; c < columnCount; ++c) {
        const std::string name = r.name();
        const std::uint32_t descriptor = r.u32();
        Column column;
        FieldDef field = fieldOf(name, static_cast<std::uint16_t>(descriptor >> 16),
                                 static_cast<std::uint16_t>(descriptor & 0xFFFF), column);
        // Only the low four bits are kept.
        field.attributes = r.u16() & 0x0F;
        const std::uint16_t params = r.u16();
        for (std::uint16_t p = 0; p < params; ++p) {
            const Param param = readParam(r);
            // The cap keeps an unsigned 32-bit or larger width from turning negative in an int.
            // Parameters with other names need no handling, as readParam has already moved past
            // them.
            if (param.name == "WIDTH" && !(param.type & kVariableLength))
                field.width = static_cast<int>(std::min<std::uint64_t>(littleEndian(param.value), std::numeric_limits<int>::max()));
            else if (param.name == "SUBTYPE" && param.type == kText)
                field.subtype = textParam(param);
        }
        packet.fields.push_back(std::move(field));
        columns.push_back(column);
    }
    const std::uint16_t datasetParams = r.u16();
    for (std::uint16_t p = 0; p < datasetParams; ++p) {
        const Param param = readParam(r);
        if (param.name != "CHANGE_LOG")
            continue;
        if (param.type != kUnsignedArray || param.value.size() % 12 != 0)
            throwPacketMismatch();
        for (std::size_t i = 0; i < param.value.size(); i += 12) {
            const auto item = [&](std::size_t k) {
                return static_cast<std::uint32_t>(littleEndian(param.value.substr(i + 4 * k, 4)));
            };
            packet.changeLog.push_back({item(0), item(1), item(2)});
        }
    }
    if (rowOffset != 0) {
        // The rows may start after a gap but not inside the descriptions just read.
        if (rowOffset < r.pos || rowOffset > bytes.size())
            throwPacketMismatch();
        r.pos = rowOffset;
    }

    const std::size_t bitmapSize = (columns.size() + 7) / 8;
    // Each row takes at least its status byte and bitmap, so a count the bytes cannot hold is
    // refused before memory is reserved for it. With five columns that is two bytes a row, and 100
    // bytes left allow 50 rows.
    if (rowCount > r.remaining() / (1 + bitmapSize))
        throwPacketMismatch();
    packet.rows.reset(columns.size());
    packet.rows.reserve(rowCount, r.remaining());
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        const std::size_t slot = packet.rows.addSlot(r.u8());
        const std::string_view bitmap = r.take(bitmapSize);
        // A null has no bytes in the packet, so reading one here would shift every value after it.
        // Column 10 is bit 2 of byte 1.
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (!(static_cast<unsigned char>(bitmap[c / 8]) & (1 << (c % 8))))
                packet.rows.setValue(slot, c, readValue(r, columns[c]));
    }
    // Comes last because the entries are checked against the number of rows read.
    validateChangeLog(packet.changeLog, packet.rows.size());
    return packet;
}

DataPacket readBinaryPacket(std::string_view bytes)
{
    return dataPacket(readBinaryPacketStored(bytes));
}

} // namespace filbrac::data
