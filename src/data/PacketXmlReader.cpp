// Reading XML data packets. pugixml builds the tree without touching the
// text (XmlText decodes the values). Rows in the form data files write them
// are read straight from the bytes while pugixml parses the packet without
// them; any other form is read through the whole tree.
#include "AnsiText.h"
#include "Errors.h"
#include "PacketFormat.h"
#include "XmlRowFiller.h"
#include "XmlRowScan.h"
#include "XmlText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

namespace filbrac::data {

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

struct ReadField {
    FieldDef def;
    std::string rawName;  // as ROW attributes spell it
};

ReadField readFieldDef(const XmlText& reader, const pugi::xml_node& node)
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

std::vector<ChangeLogEntry> readChangeLog(const XmlText& reader, const char* raw)
{
    // Digits and blanks read the same in either encoding: only references
    // need decoding, and a long history is not copied for nothing.
    std::string decoded;
    std::string_view text(raw);
    if (text.find('&') != std::string_view::npos) {
        decoded = reader.text(raw);
        text = decoded;
    }
    // Digits only, each number within 32 bits, three to an entry.
    std::vector<ChangeLogEntry> log;
    log.reserve(text.size() / 12);
    std::uint32_t entry[3];
    int filled = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSkippable(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::uint64_t n = 0;
        for (; i < text.size() && !isSkippable(static_cast<unsigned char>(text[i])); ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
            n = n * 10 + digit;
            if (digit > 9 || n > std::numeric_limits<std::uint32_t>::max())
                throwPacketMismatch();
        }
        entry[filled++] = static_cast<std::uint32_t>(n);
        if (filled == 3) {
            log.push_back({entry[0], entry[1], entry[2]});
            filled = 0;
        }
    }
    if (filled != 0)
        throwPacketMismatch();
    return log;
}

// The packet's structure, fields and change log, checked as a whole; the
// rows are left to the caller.
struct PacketHead {
    std::vector<FieldDef> fields;
    std::vector<std::string> rawNames;
    std::vector<ChangeLogEntry> changeLog;
    pugi::xml_node rowData;
};

PacketHead readHead(const XmlText& reader, const pugi::xml_document& doc)
{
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
    PacketHead head;
    head.rowData = requiredChild(root, "ROWDATA");
    for (pugi::xml_node f = fieldsNode.child("FIELD"); f; f = f.next_sibling("FIELD")) {
        ReadField field = readFieldDef(reader, f);
        head.rawNames.push_back(std::move(field.rawName));
        head.fields.push_back(std::move(field.def));
    }
    if (const pugi::xml_node params = metadata.child("PARAMS"))
        if (const pugi::xml_attribute log = params.attribute("CHANGE_LOG"))
            head.changeLog = readChangeLog(reader, log.value());
    return head;
}

bool parseInPlace(pugi::xml_document& doc, char* text, std::size_t size)
{
    return static_cast<bool>(doc.load_buffer_inplace(text, size, pugi::parse_minimal, pugi::encoding_utf8));
}

StoredPacket packetOf(PacketHead& head)
{
    StoredPacket packet;
    packet.fields = std::move(head.fields);
    packet.changeLog = std::move(head.changeLog);
    packet.rows.reset(packet.fields.size());
    return packet;
}

// The rows in the form data files write them, read straight from the bytes,
// while pugixml parses the packet with its rows cut out. The bytes are only
// read, so that on nullopt the tree reader reads them as they were (and
// raises the error the packet deserves).
std::optional<StoredPacket> readPlainRows(const std::string& bytes, std::size_t start, const XmlText& reader)
{
    static constexpr std::string_view kOpen = "<ROWDATA>", kClose = "</ROWDATA>";
    const std::string_view all(bytes);
    const std::size_t open = all.find(kOpen, start);
    const std::size_t rowsBegin = open + kOpen.size();
    const std::size_t rowsEnd = all.rfind(kClose);
    if (open == std::string_view::npos || rowsEnd == std::string_view::npos || rowsEnd < rowsBegin
        || all.size() - rowsEnd < kScanReadAhead)
        return std::nullopt;
    std::string outline;
    outline.reserve(rowsBegin - start + all.size() - rowsEnd);
    outline.append(all.substr(start, rowsBegin - start)).append(all.substr(rowsEnd));
    try {
        pugi::xml_document doc;
        if (!parseInPlace(doc, outline.data(), outline.size()))
            return std::nullopt;
        PacketHead head = readHead(reader, doc);
        // The ROWDATA read must be the one cut out, and left empty by the cut.
        if (head.rowData.name() != outline.data() + (open + 1 - start) || head.rowData.first_child())
            return std::nullopt;
        StoredPacket packet = packetOf(head);
        const char* rows = bytes.data() + rowsBegin;
        const char* rowsStop = bytes.data() + rowsEnd;
        packet.rows.reserve(estimatedRowCount(std::string_view(rows, rowsEnd - rowsBegin)), 0);
        XmlRowFiller filler(reader, packet.fields, head.rawNames, packet.rows, bytes);
        if (!scanPlainRows(rows, rowsStop, reader.utf8(), filler))
            return std::nullopt;
        validateChangeLog(packet.changeLog, packet.rows.size());
        return packet;
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

// Every row through the parsed tree: any form pugixml accepts.
StoredPacket readXmlPacketThroughTree(std::string& bytes, std::size_t start, const XmlText& reader)
{
    pugi::xml_document doc;
    if (!parseInPlace(doc, bytes.data() + start, bytes.size() - start))
        throwPacketMismatch();
    PacketHead head = readHead(reader, doc);
    StoredPacket packet = packetOf(head);
    RowStore& rows = packet.rows;
    std::size_t rowCount = 0;
    for (pugi::xml_node rowNode = head.rowData.first_child(); rowNode; rowNode = rowNode.next_sibling())
        ++rowCount;
    rows.reserve(rowCount, 0);
    XmlRowFiller filler(reader, packet.fields, head.rawNames, rows, bytes);
    for (pugi::xml_node rowNode = head.rowData.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
        if (rowNode.type() != pugi::node_element) {
            for (const char* p = rowNode.value(); *p; ++p)
                if (!isSkippable(static_cast<unsigned char>(*p)))
                    throwPacketMismatch();
            continue;
        }
        if (std::strcmp(rowNode.name(), "ROW") != 0)
            continue;
        filler.beginRow();
        for (pugi::xml_attribute a = rowNode.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view value = a.value();
            filler.attribute(a.name(), value, reader.needsDecoding(value));
        }
        filler.endRow();
    }
    validateChangeLog(packet.changeLog, rows.size());
    return packet;
}

// Where the markup starts, past a byte order mark and blanks, and how the
// values are encoded.
std::size_t markupStart(const std::string& bytes, bool& utf8)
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
    utf8 = bom || (equalsIgnoringCase(declaredEncoding(body), "UTF-8") && isValidUtf8(bytes));
    return start;
}

} // namespace

StoredPacket readXmlPacketInPlace(std::string& bytes, XmlRowReading how)
{
    bool utf8 = false;
    const std::size_t start = markupStart(bytes, utf8);
    const XmlText reader(utf8);
    std::optional<StoredPacket> packet;
    if (how == XmlRowReading::PlainWhenPossible)
        packet = readPlainRows(bytes, start, reader);
    if (!packet)
        packet = readXmlPacketThroughTree(bytes, start, reader);
    packet->rows.adoptSource(std::move(bytes));
    return std::move(*packet);
}

DataPacket readXmlPacket(std::string_view bytes)
{
    std::string copy(bytes);
    return dataPacket(readXmlPacketInPlace(copy));
}

} // namespace filbrac::data
