// Reads arbitrary bytes as an XML data packet: the plain row scan and the
// parsed tree must give the same packet or the same error, and whatever reads
// must write back as XML and as binary and read again to the same content.
#include "Errors.h"
#include "PacketChecks.h"
#include "PacketFormat.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<filbrac::data::DataPacket> readAs(std::string_view bytes, filbrac::data::XmlRowReading how, std::string& error)
{
    std::string copy(bytes);
    try {
        return filbrac::data::dataPacket(filbrac::data::readXmlPacketInPlace(copy, how));
    } catch (const filbrac::data::DatabaseError& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace filbrac::data;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string plainError, treeError;
    const std::optional<DataPacket> packet = readAs(bytes, XmlRowReading::PlainWhenPossible, plainError);
    const std::optional<DataPacket> tree = readAs(bytes, XmlRowReading::TreeOnly, treeError);
    check(packet.has_value() == tree.has_value());
    check(plainError == treeError);
    if (!packet)
        return 0;
    filbrac::fuzz::checkSameContent(*packet, *tree, true);
    const DataPacket fromXml = readPacket(writeXmlPacket(*packet));
    filbrac::fuzz::checkSameContent(*packet, fromXml, false);
    const DataPacket fromBinary = readPacket(writeBinaryPacket(*packet));
    filbrac::fuzz::checkSameContent(*packet, fromBinary, true);
    return 0;
}
