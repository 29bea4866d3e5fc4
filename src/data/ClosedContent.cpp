/*
 * Holds at most one of packet, bytes and error at a time: each keep call clears the other two, and
 * opening turns kept bytes into a packet or an error.
 */
#include "ClosedContent.h"

#include "Errors.h"
#include "PacketFormat.h"
#include "PacketIO.h"

namespace filbrac::data {

void ClosedContent::keep(StoredPacket packet)
{
    m_packet = std::move(packet);
    m_bytes.reset();
    m_error.reset();
}

void ClosedContent::keepBytes(std::string bytes)
{
    m_packet.reset();
    m_error.reset();
    m_bytes = std::move(bytes);
}

StoredPacket* ClosedContent::packetToOpen()
{
    if (m_error)
        throw DatabaseError(*m_error);
    if (m_bytes) {
        std::string bytes = std::move(*m_bytes);
        // Cleared before the result is known, so that after a failed read packet() raises the kept
        // error instead of parsing used-up bytes.
        m_bytes.reset();
        try {
            m_packet = readPacketInPlace(bytes);
        } catch (const DatabaseError& e) {
            m_error = e.what();
            throw;
        }
    }
    return m_packet ? &*m_packet : nullptr;
}

std::optional<DataPacket> ClosedContent::packet() const
{
    if (m_error)
        throw DatabaseError(*m_error);
    if (m_bytes)
        return readPacket(*m_bytes);
    if (m_packet)
        return dataPacket(*m_packet);
    return std::nullopt;
}

void ClosedContent::forget()
{
    // A kept reading error stays; only keep or keepBytes clears it.
    m_packet.reset();
    m_bytes.reset();
}

} // namespace filbrac::data
