// The XML data packet, written byte for byte: one reserve, then appends only,
// since a table with a long history can hold hundreds of thousands of slots.
#include "NumberText.h"
#include "PacketIO.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace filbrac {

namespace {

// The replacement of each byte that a ROW attribute cannot hold as it is.
struct EscapeTable {
    std::array<const char*, 256> text{};
    EscapeTable()
    {
        text['<'] = "&lt;";
        text['>'] = "&gt;";
        text['&'] = "&amp;";
        text['\''] = "&apos;";
        text['"'] = "&quot;";
        text['\r'] = "&#013;";
        text['\n'] = "&#010;";
        text['\t'] = "&#009;";
        text['\\'] = "&#092;";
    }
};
const EscapeTable kEscapes;

void appendEscaped(std::string& out, std::string_view text)
{
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* escape = kEscapes.text[static_cast<unsigned char>(text[i])];
        if (escape) {
            out.append(text.data() + runStart, i - runStart);
            out.append(escape);
            runStart = i + 1;
        }
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

void appendUnsigned(std::string& out, std::uint64_t n)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

// The digits (no trailing zeros) and decimal exponent of a positive value
// rounded to 16 significant digits; -1 outside the plain range (0.1 to 1e16). The shortest form that reads back as the
// value is that rounding whenever the value lies closer to it than half a unit
// of the 16th digit, which half an ulp guarantees except near the top of a
// decade; only there does the slower correctly rounded conversion run.
int sixteenDigits(double magnitude, char (&digits)[17], int& exponent)
{
    char text[40];
    auto res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(res.ptr - text)));
    int count = 0;
    for (const char* p = text; p < e; ++p)
        if (*p != '.')
            digits[count++ < 17 ? count - 1 : 16] = *p;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    if (exponent < -1 || exponent > 15)
        return -1;
    // Half a unit of the 16th digit for exponents -1 to 15, with a margin
    // below the exact 0.5 for the rounding of this test itself.
    static constexpr double kHalfUnit[] = {0.45e-16, 0.45e-15, 0.45e-14, 0.45e-13, 0.45e-12, 0.45e-11,
                                           0.45e-10, 0.45e-9,  0.45e-8,  0.45e-7,  0.45e-6,  0.45e-5,
                                           0.45e-4,  0.45e-3,  0.45e-2,  0.45e-1,  0.45};
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    const double halfUlp = std::ldexp(1.0, binaryExponent - 54);
    if (count <= 16 && halfUlp < kHalfUnit[exponent + 1])
        return count;

    res = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 15);
    e = static_cast<const char*>(std::memchr(text, 'e', static_cast<std::size_t>(res.ptr - text)));
    digits[0] = text[0];
    std::memcpy(digits + 1, text + 2, 15);
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    count = 16;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return count;
}

// Same text as formatPacketNumber (16 significant digits), built in a stack
// buffer for the plain range, because files hold one number per row.
void appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value) || value == 0) {
        out += formatPacketNumber(value);
        return;
    }
    char digits[17];
    int exponent = 0;
    const int count = sixteenDigits(std::fabs(value), digits, exponent);
    // Below 0.1 and from 1e16 up the notation is formatPacketNumber's own choice.
    if (count < 0 || exponent < -1 || exponent > 15) {
        out += formatPacketNumber(value);
        return;
    }
    if (value < 0)
        out += '-';
    if (exponent < 0) {
        out.append("0.");
        out.append(digits, static_cast<std::size_t>(count));
    } else if (count <= exponent + 1) {
        out.append(digits, static_cast<std::size_t>(count));
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        out.append(digits, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
    }
}

bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlName(std::string_view name)
{
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!isNameChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The ROW attribute name of each field: its own name, unless that cannot be
// an attribute name (or is taken), in which case the FIELD element carries a
// `tagname` that stands for it.
std::vector<std::string> rowAttributeNames(const std::vector<FieldDef>& fields)
{
    std::vector<std::string> names;
    const auto taken = [&](std::string_view n) {
        if (n == "RowState")
            return true;
        for (const std::string& other : names)
            if (other == n)
                return true;
        return false;
    };
    for (const FieldDef& field : fields) {
        if (isXmlName(field.name) && !taken(field.name)) {
            names.push_back(field.name);
            continue;
        }
        std::string tag;
        for (std::size_t k = names.size() + 1; tag.empty() || taken(tag); ++k)
            tag = "F" + std::to_string(k);
        names.push_back(tag);
    }
    return names;
}

void appendFieldDef(std::string& out, const FieldDef& field, const std::string& rowName)
{
    out.append("<FIELD attrname=\"");
    appendEscaped(out, std::string_view(field.name).substr(0, field.name.find('\0')));
    if (rowName != field.name) {
        out.append("\" tagname=\"");
        out.append(rowName);
    }
    out.append("\" fieldtype=\"");
    appendEscaped(out, field.xmlType);
    out += '"';
    if (field.xmlType == "string" || field.xmlType == "string.uni") {
        out.append(" WIDTH=\"");
        appendUnsigned(out, static_cast<std::uint64_t>(field.width < 0 ? 0 : field.width));
        out += '"';
    }
    if (!field.subtype.empty()) {
        out.append(" SUBTYPE=\"");
        appendEscaped(out, field.subtype);
        out += '"';
    }
    static constexpr std::pair<int, const char*> kFlags[] = {
        {2, " readonly=\"true\""}, {1, " hidden=\"true\""}, {4, " required=\"true\""}, {8, " linkfield=\"true\""}};
    for (const auto& [flag, text] : kFlags)
        if (field.attributes & flag)
            out.append(text);
    out.append("/>");
}

// A rough size, so that the output grows once or not at all.
std::size_t estimatedSize(const DataPacket& packet)
{
    std::size_t size = 256 + packet.fields.size() * 80 + packet.changeLog.size() * 24;
    std::size_t rowSize = 16;
    for (const FieldDef& field : packet.fields)
        rowSize += field.name.size() + 4 + 12;
    if (!packet.rows.empty()) {
        std::size_t sample = 0;
        for (const Value& v : packet.rows.front())
            if (const auto* s = std::get_if<std::string>(&v))
                sample += s->size();
        rowSize += sample;
    }
    return size + packet.rows.size() * rowSize;
}

} // namespace

std::string writeXmlPacket(const DataPacket& packet)
{
    std::string out;
    out.reserve(estimatedSize(packet));
    out.append("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    const std::vector<std::string> rowNames = rowAttributeNames(packet.fields);
    for (std::size_t i = 0; i < packet.fields.size(); ++i)
        appendFieldDef(out, packet.fields[i], rowNames[i]);
    out.append("</FIELDS><PARAMS");
    if (!packet.changeLog.empty()) {
        out.append(" CHANGE_LOG=\"");
        bool first = true;
        for (const ChangeLogEntry& entry : packet.changeLog) {
            if (!first)
                out += ' ';
            first = false;
            appendUnsigned(out, entry.slot);
            out += ' ';
            appendUnsigned(out, entry.original);
            out += ' ';
            appendUnsigned(out, entry.kind);
        }
        out += '"';
    }
    out.append("/></METADATA><ROWDATA>");

    // Attribute names with their leading blank and trailing `="`, built once.
    std::vector<std::string> openers;
    openers.reserve(packet.fields.size());
    for (const std::string& name : rowNames) {
        std::string opener = " ";
        opener.append(name);
        opener.append("=\"");
        openers.push_back(std::move(opener));
    }

    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        out.append("<ROW");
        const std::uint8_t state = r < packet.rowStates.size() ? packet.rowStates[r] : 0;
        if (state != 0) {
            out.append(" RowState=\"");
            appendUnsigned(out, state);
            out += '"';
        }
        const Row& row = packet.rows[r];
        const std::size_t columns = std::min(row.size(), openers.size());
        for (std::size_t c = 0; c < columns; ++c) {
            const Value& value = row[c];
            if (isNull(value))
                continue;
            out.append(openers[c]);
            if (const auto* text = std::get_if<std::string>(&value))
                appendEscaped(out, std::string_view(*text).substr(0, text->find('\0'))); // XML holds no NUL
            else
                appendNumber(out, std::get<double>(value));
            out += '"';
        }
        out.append("/>");
    }
    out.append("</ROWDATA></DATAPACKET>");
    return out;
}

} // namespace filbrac
