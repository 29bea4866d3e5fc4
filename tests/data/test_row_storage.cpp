// Tables filled from large files: texts kept where the reader decoded them,
// saves streamed in pieces, and a refused file failing the same way again.
#include "Errors.h"
#include "FormatSettings.h"
#include "PacketFormat.h"
#include "PacketIO.h"
#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "Udm.h"
#include "error_text.h"
#include "table_inspector.h"

#include <gtest/gtest.h>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// Enough rows that the saved text spans many of the writer's pieces, with
// every character that a ROW attribute escapes and accented bytes.
DataPacket manyProducts(int count)
{
    DataPacket p = DataPacket::withoutHistory(produitsDefs(), {});
    for (int i = 0; i < count; ++i) {
        p.rows.push_back({std::string(i % 2 ? "L\xE9gumes" : "Pain & Co's"),
                          "n\xB0" + std::to_string(i) + " <\"a\"\tb\\c>",
                          i % 7 == 0 ? Value{} : Value{i / 100.0}});
        p.rowStates.push_back(0);
    }
    return p;
}

class RowStorage : public ::testing::Test {
protected:
    void SetUp() override { setFormatSettings(FormatSettings::french()); }
    std::string file(const std::string& name) const { return tmp.path() + "/" + name; }
    TempFolder tmp;
};

} // namespace

// Loaded texts live in the file's bytes, posted ones elsewhere: a save after
// an edit must write both, byte for byte, and reading it back gives the same.
TEST_F(RowStorage, EditedLargeFileSavesAndReadsBackTheSameRows)
{
    writeBytes(file("in.xml"), writeXmlPacket(manyProducts(20000)));
    Tdm store(tmp.path() + "/");
    TClientDataSet& t = store.tproduits;
    t.LoadFromFile(file("in.xml"));
    store.tcategories.setActive(false); // every product in view
    t.First();
    EXPECT_EQ(store.tproduitsCategories->AsString(), "L\u00e9gumes");
    EXPECT_EQ(store.tproduitsProduits->AsString(), "n\u00b01 <\"a\"\tb\\c>");
    t.Edit();
    store.tproduitsProduits->setAsString("Cr\u00e8me & \"br\u00fbl\u00e9e\"");
    t.Post();
    t.Append();
    store.tproduitsCategories->setAsString("Boissons");
    t.Post();

    t.SaveToFile(file("out.xml"));
    const std::string saved = readBytes(file("out.xml"));
    EXPECT_GT(saved.size(), 1000000u);
    EXPECT_EQ(saved, writeXmlPacket(t.packet()));

    Tdm other(tmp.path() + "/");
    other.tproduits.LoadFromFile(file("out.xml"));
    EXPECT_EQ(readPacket(writeXmlPacket(other.tproduits.packet())).rows, readPacket(saved).rows);
    EXPECT_EQ(changeLog(other.tproduits), changeLog(t));

    // Closing keeps the content in memory; reopening reads those very rows.
    const DataPacket before = other.tproduits.packet();
    other.tproduits.setActive(false);
    other.tproduits.setActive(true);
    EXPECT_EQ(other.tproduits.packet().rows, before.rows);
}

// A cell holds a text of up to 16 MiB where it lies; a longer one is kept whole elsewhere.
TEST_F(RowStorage, VeryLongTextsComeBackWhole)
{
    const std::string longText(17 * 1024 * 1024, 'x');
    const std::string bytes = writeXmlPacket(
        DataPacket::withoutHistory({textDef("Note", 100)}, {{std::string("short")}, {longText}, {std::string("a&b")}}));
    const DataPacket back = readPacket(bytes);
    ASSERT_EQ(back.rows.size(), 3u);
    EXPECT_EQ(back.rows[0][0], Value(std::string("short")));
    EXPECT_EQ(std::get<std::string>(back.rows[1][0]).size(), longText.size());
    EXPECT_EQ(back.rows[1][0], Value(longText));
    EXPECT_EQ(back.rows[2][0], Value(std::string("a&b")));
}

// Reading bytes in place uses them up; the error they gave must still be
// what the next open and the closed table's packet raise.
TEST_F(RowStorage, RefusedBytesFailAgainAtEveryOpen)
{
    Tdm store(tmp.path() + "/");
    TClientDataSet& t = store.tcategories;
    t.setClosedPacketBytes("<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(errorOf<Error>([&] { t.setActive(true); }), "Mismatch in datapacket.");
        EXPECT_FALSE(t.Active());
        EXPECT_EQ(errorOf<Error>([&] { (void)t.packet(); }), "Mismatch in datapacket.");
    }
    // New content replaces the error.
    t.openFromPacket(DataPacket::withoutHistory(categoriesDefs(), {{std::string("Fruits")}}));
    EXPECT_EQ(t.RecordCount(), 1);
}

// A text view stays where it is while later texts are stored, even one that
// stores the store's own text again; copies and moves keep every text.
TEST(RowStoreTexts, ViewsOutliveLaterTextsAndATextCopiesFromItsOwnStore)
{
    RowStore store(2);
    store.addSlot(0);
    store.setText(0, 0, "Pommes");
    store.setText(0, 1, std::string(300, 'x'));   // beyond a first block's room
    const std::string_view pommes = store.text(0, 0);
    const char* const where = pommes.data();
    for (int i = 1; i < 2000; ++i) {
        store.addSlot(0);
        // Stored from the store itself, sometimes just as the arena needs more room.
        store.setText(static_cast<std::size_t>(i), 0, store.text(static_cast<std::size_t>(i - 1), 0));
        store.setText(static_cast<std::size_t>(i), 1, std::string(static_cast<std::size_t>(i % 300), 'y'));
    }
    EXPECT_EQ(store.text(0, 0).data(), where);
    EXPECT_EQ(pommes, "Pommes");
    EXPECT_EQ(store.text(1999, 0), "Pommes");
    EXPECT_EQ(store.text(1999, 1), std::string(1999 % 300, 'y'));

    const RowStore copy(store);
    RowStore moved(std::move(store));
    EXPECT_EQ(moved.text(0, 0).data(), where);
    for (std::size_t slot : {0u, 1u, 299u, 1999u}) {
        EXPECT_EQ(copy.row(slot), moved.row(slot));
        EXPECT_EQ(copy.text(slot, 0), "Pommes");
    }
    EXPECT_EQ(copy.text(0, 1), std::string(300, 'x'));
}
