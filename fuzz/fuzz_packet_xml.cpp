// Reads arbitrary bytes as an XML data packet; whatever reads must write back
// as XML and as binary and read again to the same content.
#include "Errors.h"
#include "PacketChecks.h"
#include "PacketFormat.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace filbrac;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DataPacket packet;
    try {
        packet = readXmlPacket(bytes);
    } catch (const DatabaseError&) {
        return 0;
    }
    const DataPacket fromXml = readPacket(writeXmlPacket(packet));
    fuzz::checkSameContent(packet, fromXml, false);
    const DataPacket fromBinary = readPacket(writeBinaryPacket(packet));
    fuzz::checkSameContent(packet, fromBinary, true);
    return 0;
}
