// What a closed table keeps, alone: bytes read only when the table opens (and
// read again, unused, for a packet), a reading error kept so every later open
// fails the same way, and whatever is kept last replacing the rest.
#include "ClosedContent.h"
#include "Errors.h"

#include <gtest/gtest.h>

#include <string>

using namespace filbrac::data;

namespace {

const std::string kCategories =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/></METADATA>"
    "<ROWDATA><ROW Categories=\"Fruits\"/><ROW Categories=\"L\xE9gumes\"/></ROWDATA></DATAPACKET>";

std::string errorOf(ClosedContent& closed)
{
    try {
        closed.packetToOpen();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "";
}

TEST(ClosedContentTest, NothingKeptGivesNothing)
{
    ClosedContent closed;
    EXPECT_EQ(closed.packetToOpen(), nullptr);
    EXPECT_FALSE(closed.packet().has_value());
}

TEST(ClosedContentTest, BytesAreReadAtTheOpenAndCanBeLookedAtBefore)
{
    ClosedContent closed;
    closed.keepBytes(kCategories);
    ASSERT_TRUE(closed.packet().has_value());
    EXPECT_EQ(closed.packet()->rows.size(), 2u) << "looking does not use the bytes up";
    StoredPacket* packet = closed.packetToOpen();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->rows.size(), 2u);
    EXPECT_EQ(closed.packetToOpen(), packet) << "a refused packet stays for the next open";
    closed.forget();
    EXPECT_EQ(closed.packetToOpen(), nullptr);
}

TEST(ClosedContentTest, AReadingErrorIsKeptUntilOtherContentReplacesIt)
{
    ClosedContent closed;
    closed.keepBytes("hello");
    const std::string first = errorOf(closed);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(errorOf(closed), first);
    EXPECT_THROW(closed.packet(), DatabaseError);

    closed.keep(StoredPacket{});
    EXPECT_NE(closed.packetToOpen(), nullptr);
    closed.keepBytes(kCategories);
    ASSERT_NE(closed.packetToOpen(), nullptr);
    EXPECT_EQ(closed.packetToOpen()->rows.size(), 2u);
}

} // namespace
