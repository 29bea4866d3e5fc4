// The binary data packet: the embedded packets, rows and history both ways,
// and damaged packets.
#include "Errors.h"
#include "PacketIO.h"
#include "PacketTestUtil.h"

#include <gtest/gtest.h>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// Two digits are written per byte, high half first, so byte n stands at position 2n. The loop
// variable is unsigned because a byte such as E9 would otherwise be negative and index outside the
// table.
std::string hex(std::string_view bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

} // namespace

TEST(BinaryPacket, EmbeddedPacketsHaveTheTablesFieldsAndNoRows)
{
    struct Case {
        const char* table;
        std::size_t length;
        std::vector<FieldDef> fields;
    };
    const Case cases[] = {{"tcategories", 57, categoriesDefs()}, {"tproduits", 119, produitsDefs()}, {"tcourses", 131, coursesDefs()}};
    for (const Case& c : cases) {
        const std::string_view bytes = embeddedPacket(c.table);
        ASSERT_EQ(bytes.size(), c.length) << c.table;
        // The 24 header bytes become 48 hex digits, so the positions below are twice the byte
        // offsets: substr(28, 16) covers bytes 14 to 21.
        const std::string header = hex(bytes.substr(0, 24));
        // signature, 1.0, header 24, columns, 0 rows, flags 3, row data at the end
        EXPECT_EQ(header.substr(0, 24), "9619E0BD0100000018000000");
        EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(bytes[12])), c.fields.size());
        EXPECT_EQ(header.substr(28, 16), "0000000003000000");
        // One byte is enough to hold the position because the longest packet has 131 bytes. The
        // cast through unsigned char is needed, as 131 would be negative in a signed char.
        EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(bytes[22])), c.length);
        const DataPacket p = readPacket(bytes);
        ASSERT_EQ(p.fields.size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(p.fields[i].name, c.fields[i].name);
            EXPECT_EQ(p.fields[i].typeName(), c.fields[i].typeName());
            EXPECT_EQ(p.fields[i].width, c.fields[i].width);
        }
        EXPECT_TRUE(p.rows.empty());
    }
    // The categories column as laid out: name, descriptor (size 1, type 73), attributes, WIDTH 30.
    EXPECT_EQ(hex(embeddedPacket("tcategories").substr(24)),
              "0A43617465676F72696573" "01004900" "0000" "0100" "055749445448" "02000200" "1E00" "0000");
}

// The two rows differ only in the quantity, which is null in the first and 3 in the second.
// Writing the packet back must restore the states and the log as well as the rows.
TEST(BinaryPacket, ReadsRowsAndHistoryFromAFile)
{
    const DataPacket p = readPacket(fixture("courses_history.bin"));
    ASSERT_EQ(p.fields.size(), 4u);
    EXPECT_TRUE(p.fields[2].isCurrency());
    EXPECT_EQ(p.changeLog, (std::vector<ChangeLogEntry>{{1, 0, 4}, {2, 1, 8}}));
    EXPECT_EQ(p.rowStates, (std::vector<std::uint8_t>{5, 12}));
    EXPECT_EQ(p.rows[0], (Row{std::string("Fruits"), std::string("Pommes"), 2.5, Value{}}));
    EXPECT_EQ(p.rows[1], (Row{std::string("Fruits"), std::string("Pommes"), 2.5, 3.0}));
    // Written back in the binary form, it is the same bytes.
    EXPECT_EQ(hex(writeBinaryPacket(p)), hex(fixture("courses_history.bin")));
}

// The values are the awkward ones: a text too long for a one-byte length, a null beside an empty
// text, a zero byte inside a text, and a double whose seventeenth digit the XML form would lose.
TEST(BinaryPacket, RoundTripKeepsEverything)
{
    DataPacket p;
    p.fields = coursesDefs();
    const std::string longText(300, 'x');
    p.rows = {{std::string("L\xE9gumes"), longText, -0.1, Value{}},
              {Value{}, std::string(), 1e300, 0.30000000000000004},
              {std::string("a\0b", 3), std::string("\r\n"), Value{}, 2.0}};
    p.rowStates = {4, 0, 8};
    p.changeLog = {{1, 0, 4}, {3, 2, 8}};
    const DataPacket back = readPacket(writeBinaryPacket(p));
    EXPECT_EQ(back.rows, p.rows);
    EXPECT_EQ(back.rowStates, p.rowStates);
    EXPECT_EQ(back.changeLog, p.changeLog);
}

TEST(BinaryPacket, DamagedPacketsRaiseErrorsNeverCrash)
{
    const std::string good = fixture("courses_history.bin");
    // Cuts the packet at each length from empty to one byte short. A cut may be read or refused,
    // but a refusal must be a DatabaseError with this text; any other exception fails the test.
    for (std::size_t n = 0; n < good.size(); ++n) {
        try {
            readPacket(good.substr(0, n));
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "Mismatch in datapacket.") << n;
        }
    }
    std::string badType(embeddedPacket("tcategories"));
    // 24 bytes of header, 11 for the name (its length byte and ten letters) and 2 for the size
    // half lead to the type.
    badType[24 + 11 + 2] = 99; // the type half of the first column's descriptor
    EXPECT_THROW(
        try { readPacket(badType); } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), "Invalid field type.");
            // The error is thrown again after its text is checked, so that EXPECT_THROW still sees
            // it.
            throw;
        },
        DatabaseError);
    std::string manyRows(embeddedPacket("tcategories"));
    // Byte 17 is the top byte of the little-endian row count, so the packet claims 0x7F000000
    // rows. The refusal has to come as a DatabaseError, not as a failed allocation.
    manyRows[17] = 0x7F; // claims far more rows than the bytes hold
    EXPECT_THROW(readPacket(manyRows), DatabaseError);
}

// Changes only the first four bytes, then only the version byte. The replacement signature
// contains zero bytes, so its length has to be given explicitly.
TEST(BinaryPacket, FormRecognition)
{
    std::string older(embeddedPacket("tcategories"));
    older.replace(0, 4, std::string("\xCD\xAB\x00\x00", 4));
    EXPECT_EQ(readPacket(older).fields.at(0).name, "Categories");
    std::string newer(embeddedPacket("tcategories"));
    newer[4] = 4; // major version 4: not binary, so not XML either
    try {
        readPacket(newer);
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Mismatch in datapacket.");
    }
}
