#pragma once
// What a closed table keeps until it opens again: the packet it held when it
// closed (or was handed), raw packet bytes not read yet (a file's content),
// or the error those bytes gave. Reading the bytes in place uses them up, so
// their error is kept instead: every later open fails the same way.
#include "DataPacket.h"
#include "RowStore.h"

#include <optional>
#include <string>

namespace filbrac::data {

class ClosedContent {
public:
    void keep(StoredPacket packet);
    void keepBytes(std::string bytes);
    // The packet to open from, read from the kept bytes first; null when
    // nothing is kept. Raises the reading error (and keeps it).
    StoredPacket* packetToOpen();
    // The kept content as a packet, the bytes read without using them up;
    // nothing when nothing is kept. Raises the reading error.
    std::optional<DataPacket> packet() const;
    // The table opened: nothing is kept any more.
    void forget();

private:
    std::optional<StoredPacket> m_packet;
    std::optional<std::string> m_bytes;
    std::optional<std::string> m_error;
};

} // namespace filbrac::data
