/*
 * Picks the binary or XML reader from a packet's leading bytes, checks change logs against the
 * rows held, and builds the field-only packets for new tables. A failed read is not retried in the
 * other form.
 */
#include "PacketIO.h"

#include "Errors.h"
#include "PacketFormat.h"

namespace filbrac::data {

namespace {

std::string packetWithFields(std::vector<FieldDef> fields)
{
    DataPacket packet;
    packet.fields = std::move(fields);
    return writeBinaryPacket(packet);
}

} // namespace

// The plain-row XML reader catches DatabaseError to fall back on the parsed tree; another
// exception type would skip that fallback.
void throwPacketMismatch()
{
    throw DatabaseError("Mismatch in datapacket.");
}

void throwInvalidFieldType()
{
    throw DatabaseError("Invalid field type.");
}

void validateChangeLog(const std::vector<ChangeLogEntry>& changeLog, std::size_t slots)
{
    for (const ChangeLogEntry& entry : changeLog) {
        const bool knownKind = entry.kind == ckInsert || entry.kind == ckModify || entry.kind == ckDelete;
        // Slots count from 1, while original may be 0: with 3 slots, slot 3 and original 0 pass,
        // but slot 4 throws.
        if (!knownKind || entry.slot == 0 || entry.slot > slots || entry.original > slots)
            throwPacketMismatch();
    }
}

DataPacket readPacket(std::string_view bytes)
{
    if (looksLikeBinaryPacket(bytes))
        return readBinaryPacket(bytes);
    return readXmlPacket(bytes);
}

StoredPacket readPacketInPlace(std::string& bytes)
{
    if (looksLikeBinaryPacket(bytes))
        return readBinaryPacketStored(bytes);
    return readXmlPacketInPlace(bytes);
}

std::string_view embeddedPacket(std::string_view tableName)
{
    // Static because the returned views point into these strings; the first call builds all three,
    // whatever the name.
    static const std::string categories = packetWithFields({FieldDef::text("Categories", 30)});
    static const std::string produits = packetWithFields(
        {FieldDef::text("Categories", 30), FieldDef::text("Produits", 50), FieldDef::number("Prix", true)});
    static const std::string courses = packetWithFields(
        {FieldDef::text("Categories", 30), FieldDef::text("Produits", 50), FieldDef::number("Prix", true),
         FieldDef::number("Qte", false)});
    if (tableName == "tcategories")
        return categories;
    if (tableName == "tproduits")
        return produits;
    if (tableName == "tcourses")
        return courses;
    // An unknown name, or one in different case, gives an empty view.
    return {};
}

} // namespace filbrac::data
