#pragma once
// Shared by the packet readers and writers: the field types they know, by
// their XML name, the two readers behind readPacket, and the XML writer over
// rows held elsewhere.
#include "DataPacket.h"
#include "RowStore.h"

#include <functional>
#include <string>
#include <string_view>

namespace filbrac::data {

struct FieldTypeInfo {
    std::string_view xmlName;   // "string", "r8", ...
    FieldFamily family;
    std::string_view typeName;  // as the type-mismatch error words it
};

// The type known under this XML name, or nullptr.
const FieldTypeInfo* findFieldType(std::string_view xmlName);

// Whether the bytes start like a binary packet (signature and versions).
bool looksLikeBinaryPacket(std::string_view bytes);
DataPacket readXmlPacket(std::string_view bytes);
DataPacket readBinaryPacket(std::string_view bytes);
// The same readers, straight into flat storage. The XML reader parses the
// bytes in place: they are left overwritten. It reads rows in the form data
// files write them straight from the bytes, unless told to read every row
// through the parsed tree (both give the same packet or the same error).
enum class XmlRowReading { PlainWhenPossible, TreeOnly };
StoredPacket readXmlPacketInPlace(std::string& bytes, XmlRowReading how = XmlRowReading::PlainWhenPossible);
StoredPacket readBinaryPacketStored(std::string_view bytes);
// Recognises the form, as readPacket does; XML bytes are left overwritten.
StoredPacket readPacketInPlace(std::string& bytes);

// Checks that every change log entry names slots the packet holds and a
// known kind of change (the mismatch error otherwise).
void validateChangeLog(const std::vector<ChangeLogEntry>& changeLog, std::size_t slots);

// Raises the error of a packet whose structure is not a data packet's.
[[noreturn]] void throwPacketMismatch();
[[noreturn]] void throwInvalidFieldType();

// A packet's content where it already lives (a table's slots), so that a save
// formats it without copying every row first.
struct PacketView {
    const std::vector<FieldDef>* fields = nullptr;
    const std::vector<ChangeLogEntry>* changeLog = nullptr;
    const RowStore* rows = nullptr;
    // Leave out the rows whose status is not visible and write no status:
    // a table without a change log keeps only its visible rows.
    bool visibleRowsOnly = false;
};
// The same bytes as writeXmlPacket of the packet the view stands for.
std::string writeXmlPacket(const PacketView& view);
// The same bytes again, handed to the sink piece by piece, so that a save
// never holds the whole text.
using XmlSink = std::function<void(std::string_view)>;
void writeXmlPacket(const PacketView& view, const XmlSink& sink);

} // namespace filbrac::data
