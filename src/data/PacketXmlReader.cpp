// Reading XML data packets. pugixml builds the tree without touching the
// text; entities, character references and the UTF-8/ANSI choice are ours,
// because values end up as ANSI bytes whichever way the file was encoded.
#include "AnsiText.h"
#include "NumberText.h"
#include "PacketFormat.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace filbrac {

namespace {

constexpr std::size_t kMaxNameLength = 31;

bool isSkippable(unsigned char c) { return c >= 1 && c <= 32; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The encoding named by an XML declaration at the start of `text`, or "".
std::string_view declaredEncoding(std::string_view text)
{
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !isSkippable(static_cast<unsigned char>(text[5])))
        return {};
    const std::size_t end = text.find("?>");
    const std::string_view decl = text.substr(0, end);
    std::size_t pos = decl.find("encoding");
    if (pos == std::string_view::npos)
        return {};
    pos += 8;
    while (pos < decl.size() && isSkippable(static_cast<unsigned char>(decl[pos])))
        ++pos;
    if (pos >= decl.size() || decl[pos] != '=')
        return {};
    ++pos;
    while (pos < decl.size() && isSkippable(static_cast<unsigned char>(decl[pos])))
        ++pos;
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\''))
        return {};
    const char quote = decl[pos++];
    const std::size_t close = decl.find(quote, pos);
    if (close == std::string_view::npos)
        return {};
    return decl.substr(pos, close - pos);
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one reference at `s` (which starts with '&'): the five entities and
// numeric character references. Returns the length consumed, 0 when `s` holds
// no reference (the '&' then stands for itself).
std::size_t decodeReference(std::string_view s, std::uint32_t& codePoint)
{
    if (s.size() >= 2 && s[1] != '#') {
        const auto entity = [&](std::string_view name, char c) -> std::size_t {
            if (s.size() < name.size() || s.compare(0, name.size(), name) != 0)
                return 0;
            codePoint = static_cast<unsigned char>(c);
            return name.size();
        };
        switch (s[1]) {
        case 'l': return entity("&lt;", '<');
        case 'g': return entity("&gt;", '>');
        case 'a': return s.size() > 2 && s[2] == 'm' ? entity("&amp;", '&') : entity("&apos;", '\'');
        case 'q': return entity("&quot;", '"');
        default: return 0;
        }
    }
    std::size_t i = 2;
    int base = 10;
    if (i < s.size() && s[i] == 'x') {
        base = 16;
        ++i;
    }
    const std::size_t start = i;
    std::uint32_t value = 0;
    for (; i < s.size() && s[i] != ';'; ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF)
            return 0;
    }
    if (i == start || i >= s.size() || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return i + 1;
}

// Everything that decides how the text of one packet is read.
class XmlPacketReader {
public:
    explicit XmlPacketReader(bool utf8) : m_utf8(utf8) {}

    // An attribute's value as stored ANSI bytes, decoded where it lies in the
    // parsed bytes (`base`), which the store then keeps: a decoded text is
    // never longer than its raw form.
    void storeText(char* raw, std::string_view base, RowStore& rows, std::size_t slot, std::size_t column) const
    {
        if (raw < base.data() || raw >= base.data() + base.size()) {
            rows.setText(slot, column, text(raw)); // not in the parsed bytes
            return;
        }
        std::size_t length = std::strlen(raw);
        const char* amp = static_cast<const char*>(std::memchr(raw, '&', length));
        if (!amp && (!m_utf8 || isAscii(std::string_view(raw, length)))) {
            // As it is.
        } else if (!m_utf8) {
            length = static_cast<std::size_t>(decodeAnsi(raw, raw + length, amp, raw) - raw);
        } else {
            const std::string decoded = text(raw);
            if (decoded.size() > length) { // cannot happen: each character gives at most its bytes
                rows.setText(slot, column, decoded);
                return;
            }
            std::memcpy(raw, decoded.data(), decoded.size());
            length = decoded.size();
        }
        rows.setSourceText(slot, column, static_cast<std::size_t>(raw - base.data()), length);
    }

    // An attribute's value as stored ANSI bytes.
    void decodeText(const char* raw, std::string& out) const
    {
        const std::size_t length = std::strlen(raw);
        const char* amp = static_cast<const char*>(std::memchr(raw, '&', length));
        if (!amp && (!m_utf8 || isAscii(std::string_view(raw, length)))) {
            out.assign(raw, length);
            return;
        }
        if (!m_utf8) {
            out.resize(length);
            out.resize(static_cast<std::size_t>(decodeAnsi(raw, raw + length, amp, out.data()) - out.data()));
            return;
        }
        std::string decoded;
        decodeUtf8(raw, raw + length, amp, decoded);
        out = utf8ToAnsi(decoded);
    }

    std::string text(const char* raw) const
    {
        std::string out;
        decodeText(raw, out);
        return out;
    }

    std::optional<double> number(const char* raw) const
    {
        double fast;
        if (plainNumber(raw, fast))
            return fast;
        if (std::strchr(raw, '&'))
            return parsePacketNumber(text(raw));
        return parsePacketNumber(raw);
    }

private:
    // The ANSI text with its references decoded into `o`, which has room for
    // the raw text and may be the raw text itself: each reference gives one
    // byte, so the text only shrinks. Returns the end of what was written.
    static char* decodeAnsi(const char* p, const char* end, const char* amp, char* o)
    {
        while (amp) {
            std::memmove(o, p, static_cast<std::size_t>(amp - p));
            o += amp - p;
            std::uint32_t cp = 0;
            const std::size_t used = decodeReference(std::string_view(amp, static_cast<std::size_t>(end - amp)), cp);
            if (used == 0) {
                *o++ = '&';
                p = amp + 1;
            } else {
                if (cp < 0x80) {
                    *o++ = static_cast<char>(cp);
                } else {
                    std::string one;
                    appendUtf8(one, cp);
                    for (char c : utf8ToAnsi(one))
                        *o++ = c;
                }
                p = amp + used;
            }
            amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
        }
        std::memmove(o, p, static_cast<std::size_t>(end - p));
        return o + (end - p);
    }

    // The UTF-8 text with its references decoded; `amp` is its first '&' or null.
    static void decodeUtf8(const char* p, const char* end, const char* amp, std::string& out)
    {
        out.reserve(out.size() + static_cast<std::size_t>(end - p));
        while (amp) {
            out.append(p, amp);
            std::uint32_t cp = 0;
            const std::size_t used = decodeReference(std::string_view(amp, static_cast<std::size_t>(end - amp)), cp);
            if (used == 0) {
                out += '&';
                p = amp + 1;
            } else {
                appendUtf8(out, cp);
                p = amp + used;
            }
            amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
        }
        out.append(p, end);
    }

    // The common "-12.34": at most 15 digits and nothing else, where one
    // correctly rounded division gives what the full reading rule gives.
    static bool plainNumber(const char* p, double& value)
    {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const bool negative = *p == '-';
        if (negative)
            ++p;
        std::uint64_t mantissa = 0;
        int digits = 0;
        int fraction = 0;
        bool point = false;
        bool any = false;
        for (;; ++p) {
            const char c = *p;
            if (c >= '0' && c <= '9') {
                any = true;
                if (mantissa != 0 || c != '0')
                    ++digits;
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                fraction += point;
                if (digits > 15 || fraction > 22)
                    return false;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (*p != '\0' || !any)
            return false;
        value = static_cast<double>(mantissa) / kPowers[fraction];
        if (negative)
            value = -value;
        return true;
    }

    static bool isAscii(std::string_view s)
    {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    }

    bool m_utf8;
};

// Text between markup may only be blanks and control characters.
void checkChildText(const pugi::xml_node& node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata)
            continue;
        for (const char* p = child.value(); *p; ++p)
            if (!isSkippable(static_cast<unsigned char>(*p)))
                throwPacketMismatch();
    }
}

pugi::xml_node requiredChild(const pugi::xml_node& parent, const char* name)
{
    const pugi::xml_node child = parent.child(name);
    if (!child)
        throwPacketMismatch();
    return child;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text)
{
    std::uint64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

struct ReadField {
    FieldDef def;
    std::string rawName;  // as ROW attributes spell it
};

ReadField readFieldDef(const XmlPacketReader& reader, const pugi::xml_node& node)
{
    ReadField f;
    const char* name = nullptr;
    const char* tagName = nullptr;
    const char* type = nullptr;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view attr = a.name();
        if (attr == "attrname")
            name = a.value();
        else if (attr == "tagname")
            tagName = a.value();
        else if (attr == "fieldtype")
            type = a.value();
        else if (attr == "WIDTH")
            f.def.width = static_cast<int>(std::min<std::uint64_t>(
                parseUnsigned(reader.text(a.value())).value_or(0), std::numeric_limits<int>::max()));
        else if (attr == "SUBTYPE")
            f.def.subtype = reader.text(a.value());
        else {
            static constexpr std::pair<std::string_view, int> kFlags[] = {
                {"hidden", 1}, {"readonly", 2}, {"required", 4}, {"linkfield", 8}};
            for (const auto& [flagName, flag] : kFlags)
                if (attr == flagName && equalsIgnoringCase(reader.text(a.value()), "true"))
                    f.def.attributes |= flag;
        }
    }
    if (!name)
        name = tagName;
    if (!name)
        throwPacketMismatch();
    // A tagname names the ROW attribute when the field's own name cannot.
    f.rawName = tagName ? tagName : name;
    f.def.name = reader.text(name);
    if (f.def.name.size() > kMaxNameLength)
        f.def.name.resize(kMaxNameLength);
    if (!type)
        throwInvalidFieldType();
    const FieldTypeInfo* info = findFieldType(reader.text(type));
    if (!info)
        throwInvalidFieldType();
    f.def.xmlType = std::string(info->xmlName);
    return f;
}

std::vector<ChangeLogEntry> readChangeLog(const XmlPacketReader& reader, const char* raw)
{
    // Digits and blanks read the same in either encoding: only references
    // need decoding, and a long history is not copied for nothing.
    std::string decoded;
    std::string_view text(raw);
    if (text.find('&') != std::string_view::npos) {
        decoded = reader.text(raw);
        text = decoded;
    }
    std::vector<std::uint32_t> numbers;
    numbers.reserve(text.size() / 4);
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSkippable(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isSkippable(static_cast<unsigned char>(text[end])))
            ++end;
        const auto n = parseUnsigned(text.substr(i, end - i));
        if (!n || *n > std::numeric_limits<std::uint32_t>::max())
            throwPacketMismatch();
        numbers.push_back(static_cast<std::uint32_t>(*n));
        i = end;
    }
    if (numbers.size() % 3 != 0)
        throwPacketMismatch();
    std::vector<ChangeLogEntry> log;
    log.reserve(numbers.size() / 3);
    for (std::size_t k = 0; k < numbers.size(); k += 3)
        log.push_back({numbers[k], numbers[k + 1], numbers[k + 2]});
    return log;
}

// How a column's attribute values are read, decided once per packet.
enum class ValueKind { Text, Number, Integer };

ValueKind valueKindOf(const FieldDef& def)
{
    switch (def.family()) {
    case FieldFamily::Text:
        return ValueKind::Text;
    case FieldFamily::Number:
        return ValueKind::Number;
    case FieldFamily::Other:
        break;
    }
    return def.xmlType[0] == 'i' || def.xmlType[0] == 'u' ? ValueKind::Integer : ValueKind::Text;
}

// An integer column's value: whole, and within what the column can hold.
double integerInRange(std::string_view type, double d)
{
    static constexpr struct {
        std::string_view type;
        double low, high;
    } kRanges[] = {{"i1", -128, 127}, {"i2", -32768, 32767}, {"i4", -2147483648.0, 2147483647.0},
                   {"i8", -9223372036854775808.0, 9223372036854775808.0}, {"ui1", 0, 255}, {"ui2", 0, 65535}, {"ui4", 0, 4294967295.0}};
    for (const auto& range : kRanges)
        if (range.type == type)
            return std::clamp(std::trunc(d), range.low, range.high) + 0.0; // no negative zero
    return d;
}

void readValue(const XmlPacketReader& reader, const FieldDef& def, ValueKind kind, char* raw, std::string_view base,
               RowStore& rows, std::size_t slot, std::size_t column)
{
    if (kind == ValueKind::Text) {
        reader.storeText(raw, base, rows, slot, column);
        return;
    }
    const std::optional<double> n = reader.number(raw);
    if (n)
        rows.setNumber(slot, column, kind == ValueKind::Integer ? integerInRange(def.xmlType, *n) : *n);
}

std::uint8_t readRowState(const XmlPacketReader& reader, const char* raw)
{
    // Plain digits read the same in either encoding: every row has them.
    unsigned plain = 0;
    const char* p = raw;
    for (; *p >= '0' && *p <= '9' && plain <= 255; ++p)
        plain = plain * 10 + static_cast<unsigned>(*p - '0');
    if (*p == '\0' && p != raw && plain <= 255)
        return static_cast<std::uint8_t>(plain);
    const auto n = parseUnsigned(reader.text(raw));
    if (!n || *n > 255)
        throwPacketMismatch();
    return static_cast<std::uint8_t>(*n);
}

// Whether an attribute is named `expected`: a strcmp inlined, as every
// attribute of every row is matched against these short names.
bool isNamed(const char* name, const std::string& expected)
{
    const char* e = expected.c_str();
    for (; *name == *e; ++name, ++e)
        if (*name == '\0')
            return true;
    return false;
}

} // namespace

StoredPacket readXmlPacketInPlace(std::string& bytes)
{
    std::size_t start = 0;
    const bool bom = bytes.size() >= 3 && std::string_view(bytes).substr(0, 3) == "\xEF\xBB\xBF";
    if (bom)
        start = 3;
    while (start < bytes.size() && isSkippable(static_cast<unsigned char>(bytes[start])))
        ++start;
    if (start >= bytes.size() || bytes[start] != '<')
        throwPacketMismatch();
    const std::string_view body = std::string_view(bytes).substr(start);
    const bool utf8 = bom || (equalsIgnoringCase(declaredEncoding(body), "UTF-8") && isValidUtf8(bytes));
    const XmlPacketReader reader(utf8);

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(bytes.data() + start, body.size(), pugi::parse_minimal, pugi::encoding_utf8);
    if (!parsed)
        throwPacketMismatch();
    checkChildText(doc);
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "DATAPACKET") != 0)
        throwPacketMismatch();
    for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            throwPacketMismatch();
    checkChildText(root);

    const pugi::xml_node metadata = requiredChild(root, "METADATA");
    checkChildText(metadata);
    const pugi::xml_node fieldsNode = requiredChild(metadata, "FIELDS");
    checkChildText(fieldsNode);
    const pugi::xml_node rowData = requiredChild(root, "ROWDATA");

    StoredPacket packet;
    std::vector<std::string> rawNames;
    for (pugi::xml_node f = fieldsNode.child("FIELD"); f; f = f.next_sibling("FIELD")) {
        ReadField field = readFieldDef(reader, f);
        rawNames.push_back(std::move(field.rawName));
        packet.fields.push_back(std::move(field.def));
    }
    const std::string kRowState = "RowState";
    if (const pugi::xml_node params = metadata.child("PARAMS"))
        if (const pugi::xml_attribute log = params.attribute("CHANGE_LOG"))
            packet.changeLog = readChangeLog(reader, log.value());

    const std::size_t columns = packet.fields.size();
    // The slot that last gave each column a value: a repeated attribute is ignored.
    std::vector<std::size_t> seenIn(columns, static_cast<std::size_t>(-1));
    std::vector<ValueKind> kinds;
    for (const FieldDef& def : packet.fields)
        kinds.push_back(valueKindOf(def));
    std::size_t rowCount = 0;
    for (pugi::xml_node rowNode = rowData.first_child(); rowNode; rowNode = rowNode.next_sibling())
        ++rowCount;
    RowStore& rows = packet.rows;
    rows.reset(columns);
    rows.reserve(rowCount, 0);
    for (pugi::xml_node rowNode = rowData.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
        if (rowNode.type() != pugi::node_element) {
            for (const char* p = rowNode.value(); *p; ++p)
                if (!isSkippable(static_cast<unsigned char>(*p)))
                    throwPacketMismatch();
            continue;
        }
        if (std::strcmp(rowNode.name(), "ROW") != 0)
            continue;
        const std::size_t slot = rows.addSlot(0);
        std::uint8_t state = 0;
        std::size_t expected = 0; // attributes usually follow the field order
        for (pugi::xml_attribute a = rowNode.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            std::size_t column = columns;
            if (expected < columns && isNamed(name, rawNames[expected])) {
                column = expected;
            } else if (isNamed(name, kRowState)) {
                state = readRowState(reader, a.value());
                continue;
            } else {
                for (std::size_t c = 0; c < columns; ++c)
                    if (isNamed(name, rawNames[c])) {
                        column = c;
                        break;
                    }
            }
            if (column == columns || seenIn[column] == slot)
                continue;
            seenIn[column] = slot;
            // The buffer is ours and parsed in place, so its values may be rewritten.
            readValue(reader, packet.fields[column], kinds[column], const_cast<char*>(a.value()), bytes, rows,
                      slot, column);
            expected = column + 1;
        }
        rows.statuses()[slot] = state;
    }

    validateChangeLog(packet.changeLog, rows.size());
    doc.reset();
    rows.adoptSource(std::move(bytes));
    return packet;
}

DataPacket readXmlPacket(std::string_view bytes)
{
    std::string copy(bytes);
    return dataPacket(readXmlPacketInPlace(copy));
}

} // namespace filbrac
