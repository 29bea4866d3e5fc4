// Rows from a copy (recovery or conflict) checked as typed input: what each
// kind of value may be, the file's own values left alone, fields matched by
// name, and a recovery copy whose changed row is refused.
#include "CopiedRows.h"
#include "Errors.h"
#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "Udm.h"
#include "pinned_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The order here is the order of values in the rows built by line(), and Qte has to stay at index
// 3, where a later test replaces it.
const std::vector<FieldDef> kListFields{FieldDef::text("Categories", 30), FieldDef::text("Produits", 50),
                                        FieldDef::number("Prix", true), FieldDef::number("Qte")};

// A list file holding Pommes 3 and a line that typing could not have made
// (an ESC in its name, an infinite quantity), as an older copy left it.
class CopiedRowsTest : public ::testing::Test {
public:
    // The folder must exist before the file is written, and the file before the table loads it.
    // The quantity 1e+511 is beyond the range of a double and is read as infinity.
    void SetUp() override
    {
        std::filesystem::create_directory(folder / "Data");
        writeBytes(path(), std::string(kDeclaration)
                               + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                 "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                                 "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                                 "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                                 "<FIELD attrname=\"Qte\" fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
                                 "<ROW Categories=\"Fruits\" Produits=\"Pommes\" Prix=\"2.5\" Qte=\"3\"/>"
                                 "<ROW Categories=\"Epicerie\" Produits=\"Sucre&#27;\" Prix=\"1\" Qte=\"1e+511\"/>"
                                 "</ROWDATA></DATAPACKET>");
        store.tcourses.LoadFromFile(path());
    }
    std::string path() const { return folder / "Data/Courses.xml"; }

    // Order matters: the store is built from the folder's path, so the folder comes first. Members
    // are destroyed in reverse, so the store is gone before its folder.
    PinnedSettings settings;
    TempFolder folder;
    Tdm store{folder.path() + "/"};
};

// The category is fixed to Fruits, so a line made here never equals the file's Sucre line, which
// is in Epicerie.
Row line(Value product, Value price, Value quantity)
{
    return Row{std::string("Fruits"), std::move(product), std::move(price), std::move(quantity)};
}

} // namespace

// Each case is sent behind a good line, and the two must be judged apart: a refused row is
// reported with its place and reason while its neighbour is still accepted.
TEST_F(CopiedRowsTest, EachValueIsCheckedAsTypingWouldUnlessTheFileHoldsIt)
{
    struct Case {
        const char* name;
        Row row;
        const char* refusal;   // nullptr: taken
    };
    const std::string fifty(50, 'x');
    // Lengths are tried on both sides of the limit, 50 and 51. Tab, line feed and carriage return
    // pass, other control characters do not. A price must fit a currency amount: 9e14 does, 1e300
    // does not. What the file already holds is let through: its odd name even in a changed line,
    // but its infinite quantity only in the line that has it, not in a line for Poires.
    const Case cases[] = {
        {"a plain line", line(std::string("Poires"), 2.5, 4.0), nullptr},
        {"nulls and an empty name", line(std::string(), Value{}, Value{}), nullptr},
        {"tab and line breaks", line(std::string("a\tb\nc\rd"), 1.0, 1.0), nullptr},
        {"a name of 50 characters", line(fifty, 1.0, 1.0), nullptr},
        {"a name of 51 characters", line(fifty + "x", 1.0, 1.0),
         "texte de 51 caract\u00e8res, plus long que les 50 du champ 'Produits'"},
        {"a name of 200000 characters", line(std::string(200000, 'y'), 1.0, 1.0),
         "texte de 200000 caract\u00e8res, plus long que les 50 du champ 'Produits'"},
        {"an ESC", line(std::string("Pom\x1bmes"), 1.0, 1.0),
         "Le texte contient le caract\u00e8re de contr\u00f4le U+001B, qui n'est pas admis dans le champ 'Produits'"},
        {"a BEL", line(std::string("\x07"), 1.0, 1.0), "caract\u00e8re de contr\u00f4le U+0007"},
        {"an infinite quantity, which the file holds in another line", line(std::string("Poires"), 1.0, kInf),
         "'INF' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Qte'"},
        {"a NaN quantity", line(std::string("Poires"), 1.0, std::nan("")), "pour le champ 'Qte'"},
        {"a price without an amount", line(std::string("Poires"), 1e300, 1.0), "'1E300' n'est pas"},
        {"a large price with an amount", line(std::string("Poires"), 9e14, 1.0), nullptr},
        {"the file's own line", Row{std::string("Epicerie"), std::string("Sucre\x1b"), 1.0, kInf}, nullptr},
        {"the file's own name in a changed line", line(std::string("Sucre\x1b"), 1.0, 2.0), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kiwis is valid and comes first, which puts the tested row at index 1.
        const CopiedRows checked = checkCopiedRows(store.tcourses, kListFields, {line(std::string("Kiwis"), 1.0, 1.0), c.row});
        if (!c.refusal) {
            ASSERT_EQ(checked.accepted.size(), 2u);
            EXPECT_TRUE(checked.refused.empty());
            // An accepted row comes back unchanged: nothing is trimmed, cut or replaced on the
            // way.
            EXPECT_EQ(checked.accepted[1], c.row);
            continue;
        }
        ASSERT_EQ(checked.accepted.size(), 1u);
        ASSERT_EQ(checked.refused.size(), 1u);
        // The index counts from 0, while the text shown to the user counts from 1, hence "ligne 2"
        // below.
        EXPECT_EQ(checked.refused[0].index, 1u);
        EXPECT_NE(checked.refused[0].reason.find(c.refusal), std::string::npos) << checked.refused[0].reason;
        EXPECT_TRUE(describeRefusals(checked.refused).starts_with("ligne 2 : "));
    }
}

TEST_F(CopiedRowsTest, FieldsAreMatchedByNameAndAMissingOneRefusesTheCopy)
{
    // The copy has the fields in another order, one the table lacks (Note) and one in lower case
    // (produits). Names match whatever their case, Note is dropped, and the accepted row is in the
    // table's own order.
    const std::vector<FieldDef> shuffled{FieldDef::number("Qte"), FieldDef::text("Note", 10), FieldDef::text("produits", 50),
                                         FieldDef::text("Categories", 30), FieldDef::number("Prix", true)};
    const CopiedRows checked =
        checkCopiedRows(store.tcourses, shuffled, {Row{2.0, std::string("z"), std::string("Poires"), std::string("Fruits"), 1.5}});
    ASSERT_EQ(checked.accepted.size(), 1u);
    EXPECT_EQ(checked.accepted[0], (Row{std::string("Fruits"), std::string("Poires"), 1.5, 2.0}));

    // Both copies below carry no rows at all, so the refusal comes from the field list alone:
    // first a missing Qte, then a Qte of the wrong type.
    const std::vector<FieldDef> noQuantity(kListFields.begin(), kListFields.end() - 1);
    EXPECT_THROW(checkCopiedRows(store.tcourses, noQuantity, {}), DatabaseError);
    std::vector<FieldDef> textQuantity = kListFields;
    textQuantity[3] = FieldDef::text("Qte", 10);
    EXPECT_THROW(checkCopiedRows(store.tcourses, textQuantity, {}), DatabaseError);
}

// A recovery copy in which Pommes became infinite and Bananes was added: the
// older Pommes is taken in place of the refused one, the rest as it was, and
// the list so made is written and read back like any other.
TEST_F(CopiedRowsTest, ARefusedChangeGivesBackTheVersionItReplaced)
{
    // This second store plays the session that was cut off: it loads the same file, changes it and
    // never saves, so its packet carries the change log with both versions of Pommes.
    Tdm killed(folder.path() + "/");
    killed.tcourses.LoadFromFile(path());
    killed.tcourses.First();
    killed.tcourses.Edit();
    // Set through the field and not typed, so the infinite value gets into the row.
    killed.tcoursesQte->setAsFloat(kInf);
    killed.tcourses.Post();
    killed.tcourses.Append();
    // The quantity is left null, which reads back as an empty text at the end of the test.
    killed.tcoursesProduits->setAsString("Bananes");
    killed.tcourses.Post();

    // Visible rows of the copy are Sucre, the changed Pommes and Bananes, as a changed row moves
    // to a new slot behind the loaded ones. The refused one is therefore "ligne 2", and index 1 is
    // where its older version, with quantity 3, takes its place.
    const CopiedPacket checked = checkCopiedPacket(store.tcourses, killed.tcourses.packet());
    EXPECT_TRUE(checked.refusals.starts_with("ligne 2 : 'INF' n'est pas")) << checked.refusals;
    ASSERT_EQ(checked.rows.size(), 3u);
    EXPECT_EQ(checked.rows[1], (Row{std::string("Fruits"), std::string("Pommes"), 2.5, 3.0}));
    // A clean copy needs no check beyond this.
    EXPECT_TRUE(checkCopiedPacket(store.tcourses, store.tcourses.packet()).refusals.empty());

    // The checked rows go in as a packet without a log, since the older Pommes now stands as an
    // ordinary row and no longer as a replaced version. Taking them must mark the table as
    // unwritten, or the recovered rows could be lost on closing.
    store.tcourses.takeCopyRows(DataPacket::withoutHistory(store.tcourses.packet().fields, checked.rows),
                                store.tcourses.fileRows());
    EXPECT_TRUE(store.tcourses.HasUnwrittenChanges());
    store.tcourses.SaveToFile(path());
    // A third store reads the file from scratch, so the result rests on what was written and not
    // on what the other stores hold in memory.
    Tdm next(folder.path() + "/");
    next.tcourses.LoadFromFile(path());
    std::vector<std::string> names;
    for (next.tcourses.First(); !next.tcourses.Eof(); next.tcourses.Next())
        names.push_back(next.tcoursesProduits->AsString() + " " + next.tcoursesQte->AsString());
    // The copy's lines come back; their order is the copy's slots'.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bananes ", "Pommes 3", "Sucre\x1b INF"}));
}

TEST(FrenchPacketError, TheReadersEnglishIsSaidInFrench)
{
    // Only the reader's known English sentence is replaced; the French text in front of it stays.
    // A message that is already French, as in the last check, passes through unchanged.
    EXPECT_EQ(frenchPacketError("La copie \"x\" est endommag\u00e9e : Mismatch in datapacket."),
              "La copie \"x\" est endommag\u00e9e : ce n'est pas un paquet de donn\u00e9es lisible");
    EXPECT_EQ(frenchPacketError("Invalid field type."), "un de ses champs est d'un type inconnu");
    EXPECT_EQ(frenchPacketError("tcourses: Champ 'Qte' non trouv\u00e9"), "tcourses: Champ 'Qte' non trouv\u00e9");
}
