#include "DataPacket.h"

#include "PacketFormat.h"

namespace filbrac::data {

namespace {

// Type names in both packet forms. The text family and the floating-point
// family are what the tables use; the others only ride along as extra columns.
constexpr FieldTypeInfo kFieldTypes[] = {
    {"string", FieldFamily::Text, "String"},
    {"string.uni", FieldFamily::Text, "WideString"},
    {"r8", FieldFamily::Number, "Float"},
    {"r4", FieldFamily::Number, "Single"},
    {"i1", FieldFamily::Other, "ShortInt"},
    {"i2", FieldFamily::Other, "SmallInt"},
    {"i4", FieldFamily::Other, "Integer"},
    {"i8", FieldFamily::Other, "LargeInt"},
    {"ui1", FieldFamily::Other, "Byte"},
    {"ui2", FieldFamily::Other, "Word"},
    {"ui4", FieldFamily::Other, "LongWord"},
    {"boolean", FieldFamily::Other, "Boolean"},
    {"date", FieldFamily::Other, "Date"},
    {"time", FieldFamily::Other, "Time"},
    {"dateTime", FieldFamily::Other, "DateTime"},
    {"fixed", FieldFamily::Other, "BCD"},
};

} // namespace

const FieldTypeInfo* findFieldType(std::string_view xmlName)
{
    for (const FieldTypeInfo& info : kFieldTypes)
        if (info.xmlName == xmlName)
            return &info;
    return nullptr;
}

FieldFamily FieldDef::family() const
{
    const FieldTypeInfo* info = findFieldType(xmlType);
    return info ? info->family : FieldFamily::Other;
}

std::string FieldDef::typeName() const
{
    if (xmlType == "r8" && isCurrency())
        return "Currency";
    const FieldTypeInfo* info = findFieldType(xmlType);
    return info ? std::string(info->typeName) : std::string("Unknown");
}

} // namespace filbrac::data
