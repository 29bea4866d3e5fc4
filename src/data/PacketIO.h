#pragma once
// Data packets to and from bytes: the XML form, the binary form, and the
// packets the tables are first built from.
#include "DataPacket.h"

#include <string>
#include <string_view>

namespace filbrac::data {

// Recognises the form (binary signature or XML) and reads it.
// Throws DatabaseError("Mismatch in datapacket.") or ("Invalid field type.").
DataPacket readPacket(std::string_view bytes);
// The XML data packet, byte for byte as the program writes its data files.
std::string writeXmlPacket(const DataPacket& packet);
// The binary data packet.
std::string writeBinaryPacket(const DataPacket& packet);
// The packets embedded in the program, with the tables' fields and no rows.
std::string_view embeddedPacket(std::string_view tableName);

} // namespace filbrac::data
