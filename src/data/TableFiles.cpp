// A table's own file: loading replaces its content with the file's packet,
// saving writes the packet through a replacement file, XML or binary by the
// file's extension.
#include "ClientDataSet.h"

#include "ContentHash.h"
#include "FileBytes.h"
#include "PacketFormat.h"
#include "PacketIO.h"

#include <string_view>
#include <utility>

namespace filbrac::data {

namespace {

bool hasXmlExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() < 4)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'x' && (ext[2] | 0x20) == 'm' && (ext[3] | 0x20) == 'l';
}

} // namespace

void TClientDataSet::LoadFromFile(const std::string& path)
{
    setActive(false);
    const std::string fullPath = expandedPath(path);
    std::string bytes = readFileBytes(fullPath);
    const std::uint64_t readHash = contentHash(bytes);
    // An empty file gives the table back what it held before the load,
    // unwritten changes included.
    const bool replaced = !bytes.empty();
    if (replaced)
        setClosedPacketBytes(std::move(bytes));
    setActive(true);
    m_fileHash = readHash;
    if (replaced)
        markWritten();
}

void TClientDataSet::SaveToFile(const std::string& path)
{
    if (!Active())
        return;
    const std::string fullPath = expandedPath(path);
    ReplacementFile file(fullPath);
    const bool xml = hasXmlExtension(fullPath);
    CheckBrowseMode();
    ContentHasher written;
    const auto write = [&](std::string_view piece) {
        written.add(piece);
        file.write(piece);
    };
    if (xml)
        writeXmlPacket(packetView(), write);
    else
        write(writeBinaryPacket(packet()));
    file.commit();
    m_fileHash = written.value();
    markWritten();
}

} // namespace filbrac::data
