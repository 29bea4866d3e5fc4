/*
 * Builds the column definitions the tests share, each table's list extending or echoing the
 * previous one, and moves whole files to and from strings in binary mode, so that comparisons are
 * byte for byte.
 */
#pragma once
// Packets and file bytes for the packet and data-file tests.
#include "DataPacket.h"

#include <fstream>
#include <sstream>
#include <string>

namespace filbrac::test {

using namespace filbrac::data;

inline FieldDef textDef(const std::string& name, int width) { return FieldDef::text(name, width); }
inline FieldDef numberDef(const std::string& name, bool currency) { return FieldDef::number(name, currency); }

inline std::vector<FieldDef> categoriesDefs() { return {textDef("Categories", 30)}; }
inline std::vector<FieldDef> produitsDefs()
{
    return {textDef("Categories", 30), textDef("Produits", 50), numberDef("Prix", true)};
}
inline std::vector<FieldDef> coursesDefs()
{
    auto defs = produitsDefs();
    defs.push_back(numberDef("Qte", false));
    return defs;
}

inline const char* kDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>  ";

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// FILBRAC_TEST_DATA must be defined as a string by the build; a misspelt name yields empty bytes,
// not an error.
inline std::string fixture(const std::string& name)
{
    return readBytes(std::string(FILBRAC_TEST_DATA) + "/" + name);
}

} // namespace filbrac::test
