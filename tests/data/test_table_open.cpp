// Opening a table from a packet: field checks, extra columns, closing and
// reopening, and the packet a table hands out.
#include "Errors.h"
#include "table_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace filbrac::data;
using namespace filbrac::test;
using ::testing::ElementsAre;

namespace {

// gtest builds a new fixture object for every TEST_F, so what one test leaves in its tables never
// reaches the next.
class Opening : public ::testing::Test, protected DataStoreFixture {};

FieldDef text(const std::string& name, int width) { return FieldDef::text(name, width); }
// The true marks the number as currency. Without it the same field definition counts as a plain
// Float, as the messages below show.
FieldDef money(const std::string& name) { return FieldDef::number(name, true); }
FieldDef number(const std::string& name) { return FieldDef::number(name); }

TEST_F(Opening, PacketsThatDoNotFitTheFieldsAreRefused)
{
    // Each packet has just one field wrong and the others right, so the message can only be about
    // that field. Float and Integer get a case each because the message names the actual type, and
    // the i4 field is spelled out since the helpers make no integers.
    struct Case {
        const char* what;
        std::vector<FieldDef> fields;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"missing Prix", {text("Categories", 30), text("Produits", 50)},
         "tproduits: Champ 'Prix' non trouv\u00e9"},
        {"Prix as text", {text("Categories", 30), text("Produits", 50), text("Prix", 10)},
         "tproduits: Type inad\u00e9quat pour le champ 'Prix', attendu : Currency actuel : String"},
        {"Produits as a number", {text("Categories", 30), number("Produits"), money("Prix")},
         "tproduits: Type inad\u00e9quat pour le champ 'Produits', attendu : String actuel : Float"},
        {"Produits as an integer", {text("Categories", 30), {"Produits", "i4", "", 0, 0}, money("Prix")},
         "tproduits: Type inad\u00e9quat pour le champ 'Produits', attendu : String actuel : Integer"},
    };
    for (const Case& c : cases) {
        // The packets carry no rows, so the refusal comes from the field definitions alone.
        EXPECT_EQ(errorOf<DatabaseError>([&] { store.tproduits.openFromPacket(DataPacket::withoutHistory(c.fields, {})); }), c.error) << c.what;
        EXPECT_FALSE(store.tproduits.Active()) << c.what;
        // The refused packet is what the next open reads again.
        EXPECT_EQ(errorOf<DatabaseError>([&] { store.tproduits.setActive(true); }), c.error) << c.what;
    }
}

TEST_F(Opening, NumberFamilyAndNarrowerTextAreTaken)
{
    // Prix without the currency mark, Categories narrower, names in another case.
    store.tproduits.openFromPacket(DataPacket::withoutHistory({text("categories", 20), text("Produits", 60), number("PRIX")},
                                            {{std::string("Fruits"), std::string("Pommes"), 2.5}}));
    // The smaller width wins: Categories shrinks to the packet's 20, while Produits stays at 50
    // although the packet offers 60.
    EXPECT_EQ(store.tproduitsCategories->Size(), 20);
    EXPECT_EQ(store.tproduitsProduits->Size(), 50);
    store.tproduits.setActive(false); // the categories table is empty: its range would hide the row
    store.tcategories.setActive(false);
    store.tproduits.setActive(true);
    // The euro sign and two decimals come from the table's own field, since the packet declared
    // PRIX as a plain number.
    EXPECT_EQ(store.tproduitsPrix->DisplayText(), "2,50 \u20ac");
    store.tproduits.Edit();
    // The width taken from the packet also binds later input: of 25 characters typed, 20 are kept.
    store.tproduitsCategories->setAsString(std::string(25, 'x'));
    EXPECT_EQ(store.tproduitsCategories->AsString(), std::string(20, 'x'));
}

TEST_F(Opening, ExtraPacketColumnsAreKeptAndWrittenBack)
{
    TClientDataSet& t = store.tcategories;
    t.openFromPacket(DataPacket::withoutHistory({{"Code", "i4", "", 0, 0}, text("Categories", 30)},
                              {{7.0, std::string("Fruits")}, {Value{}, std::string("L\xe9gumes")}}));
    EXPECT_THAT(categories(), ElementsAre("Fruits", "L\u00e9gumes"));
    t.First();
    t.Edit();
    store.tcategoriesCategories->setAsString("Agrumes");
    t.Post();
    // Editing a loaded row does not overwrite it. The packet keeps both old rows and gains a third
    // with the new name, and Code 7 is carried over from the row that was edited.
    const DataPacket p = t.packet();
    ASSERT_EQ(p.fields.size(), 2u);
    EXPECT_EQ(p.fields[0].name, "Code");
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[2], (Row{7.0, std::string("Agrumes")}));
}

TEST_F(Opening, PacketWithHistoryGivesBackSlotsAndVisibleRows)
{
    DataPacket p = DataPacket::withoutHistory({text("Categories", 30)},
                            {{std::string("Fruits")}, {std::string("L\xe9gumes")}, {std::string("Agrumes")}});
    // The log counts rows from 1. Rows 1 and 2 were added, row 3 then replaced row 1, and row 2
    // was deleted, which leaves only Agrumes to show. A row's state combines its marks: row 2 was
    // logged with 4 and with 2, hence 6.
    p.rowStates = {5, 6, 12};
    p.changeLog = {{1, 0, 4}, {2, 0, 4}, {3, 1, 8}, {2, 0, 2}};
    store.tcategories.openFromPacket(p);
    EXPECT_THAT(categories(), ElementsAre("Agrumes"));
    EXPECT_THAT(statuses(store.tcategories), ElementsAre(5, 6, 12));
    // All three slots must come back, hidden ones included, because the log refers to rows by
    // number and would point at the wrong ones if any were dropped.
    const DataPacket back = store.tcategories.packet();
    EXPECT_EQ(back.rows, p.rows);
    EXPECT_EQ(back.rowStates, p.rowStates);
    EXPECT_EQ(back.changeLog, p.changeLog);

    addCategory("Boissons");
    // The loaded history goes on rather than starting over: the new row is number 4, after the
    // three from the packet, with 0 for no earlier version.
    EXPECT_EQ(changeLog(store.tcategories).back(), (ChangeLogEntry{4, 0, 4}));
}

TEST_F(Opening, WithoutHistoryProductsTravelInTheOrderTheyCameIn)
{
    // With the categories open, the products would be limited to the current category, and this
    // test needs to see both rows.
    store.tcategories.setActive(false);
    DataPacket p = DataPacket::withoutHistory({text("Categories", 30), text("Produits", 50), money("Prix")},
                            {{std::string("L\xe9gumes"), std::string("Poireaux"), 1.0},
                             {std::string("Fruits"), std::string("Pommes"), 2.0}});
    store.tproduits.openFromPacket(p);
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poireaux"));
    const DataPacket back = store.tproduits.packet();
    EXPECT_EQ(back.rows, p.rows);
    EXPECT_THAT(back.rowStates, ElementsAre(0, 0));
    EXPECT_TRUE(back.changeLog.empty());
}

TEST_F(Opening, AClosedTableKeepsItsContentAsAPacket)
{
    addCategory("Fruits");
    store.tcategories.setActive(false);
    // packet() also answers on a closed table, and the added row still carries its state 4, so
    // closing does not merge the history away.
    const DataPacket kept = store.tcategories.packet();
    ASSERT_EQ(kept.rows.size(), 1u);
    EXPECT_THAT(kept.rowStates, ElementsAre(4));
    store.tcategories.setActive(true);
    EXPECT_THAT(categories(), ElementsAre("Fruits"));
}

TEST_F(Opening, RawBytesAreReadAtTheNextOpen)
{
    TClientDataSet& t = store.tcategories;
    // Storing the bytes does not parse them, so even this text raises no error until the table is
    // opened.
    t.setClosedPacketBytes("hello");
    EXPECT_FALSE(t.Active());
    // The second attempt shows that a failed open keeps the bytes: it meets the same error instead
    // of opening an empty table.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(errorOf<DatabaseError>([&] { t.setActive(true); }), "Mismatch in datapacket.");
        EXPECT_FALSE(t.Active());
    }
    // New bytes replace the refused ones. The rows carry no state and the packet no log, so the
    // opened table starts without changes.
    t.setClosedPacketBytes("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/>"
                           "</METADATA><ROWDATA><ROW Categories=\"Fruits\"/><ROW Categories=\"L\xe9gumes\"/></ROWDATA>"
                           "</DATAPACKET>");
    t.setActive(true);
    EXPECT_THAT(categories(), ElementsAre("Fruits", "L\u00e9gumes"));
    EXPECT_TRUE(changeLog(t).empty());
}

} // namespace
