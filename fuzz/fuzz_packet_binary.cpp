// Reads arbitrary bytes as a binary data packet (and through the form
// recognition); whatever reads must write back and read again the same.
#include "Errors.h"
#include "PacketChecks.h"
#include "PacketFormat.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace filbrac::data;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DataPacket packet;
    try {
        packet = size > 0 && (data[0] & 1) ? readPacket(bytes) : readBinaryPacket(bytes);
    } catch (const DatabaseError&) {
        return 0;
    }
    const DataPacket fromBinary = readPacket(writeBinaryPacket(packet));
    filbrac::fuzz::checkSameContent(packet, fromBinary, true);
    const DataPacket fromXml = readPacket(writeXmlPacket(packet));
    filbrac::fuzz::checkSameContent(packet, fromXml, false);
    return 0;
}
