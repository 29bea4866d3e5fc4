// Two computers on one data folder kept in sync: each store stands for one
// computer, both reading and writing the same file. A write never drops the
// other computer's lines, and a file changed under a running table is taken
// in without writing anything.
#include "ConflictCopies.h"
#include "ContentHash.h"
#include "CopiedRows.h"
#include "Errors.h"
#include "FileBytes.h"
#include "PacketIO.h"
#include "PacketTestUtil.h"
#include "RecoveryCopy.h"
#include "TempFolder.h"
#include "Udm.h"
#include "WriteJournal.h"
#include "pinned_settings.h"
#include "table_inspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace filbrac::data;
using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

using Update = TClientDataSet::FileUpdate;

class SharedFiles : public ::testing::Test {
public:
    PinnedSettings settings;
    TempFolder tmp;
    std::string courses;

    void SetUp() override
    {
        fs::create_directory(tmp / "Data");
        courses = tmp / "Data/Courses.xml";
        // The list both computers start from.
        Tdm first(tmp.path() + "/");
        for (const char* product : {"Pain", "Lait", "Oeufs"})
            addLine(first, product);
        first.tcourses.SaveToFile(courses);
    }

    std::unique_ptr<Tdm> computer()
    {
        auto store = std::make_unique<Tdm>(tmp.path() + "/");
        store->tcourses.LoadFromFile(courses);
        return store;
    }

    static void addLine(Tdm& store, const std::string& product, double qty = 1)
    {
        store.tcourses.Append();
        store.tcoursesProduits->setAsString(product);
        store.tcoursesQte->setAsFloat(qty);
        store.tcourses.Post();
    }
    static void goTo(Tdm& store, const std::string& product)
    {
        for (store.tcourses.First(); !store.tcourses.Eof(); store.tcourses.Next())
            if (store.tcoursesProduits->AsString() == product)
                return;
        FAIL() << product << " not in the list";
    }
    static void setQty(Tdm& store, const std::string& product, double qty)
    {
        goTo(store, product);
        store.tcourses.Edit();
        store.tcoursesQte->setAsFloat(qty);
        store.tcourses.Post();
    }
    // The list as shown: "product qty" for each line, in order.
    static std::vector<std::string> lines(Tdm& store)
    {
        std::vector<std::string> shown;
        for (store.tcourses.First(); !store.tcourses.Eof(); store.tcourses.Next())
            shown.push_back(store.tcoursesProduits->AsString() + " " + store.tcoursesQte->AsString());
        return shown;
    }
    std::vector<std::string> fileLines()
    {
        Tdm reader(tmp.path() + "/");
        reader.tcourses.LoadFromFile(courses);
        return lines(reader);
    }
    static std::vector<std::string> sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    // The journal of one computer's writes of the list.
    static void keepJournal(Tdm& store, WriteJournal& journal)
    {
        store.tcourses.OnFileWritten = [&journal](TClientDataSet&, const TClientDataSet::FileWrite& write) {
            journal.record("Courses.xml", write.writtenHash, *write.base, 0);
        };
    }
};

// Both add a line; one saves, then the other: both lines reach the file and
// both tables, and each table's history goes on from the file's.
TEST_F(SharedFiles, AWriteKeepsTheLineTheOtherComputerWrote)
{
    auto a = computer();
    auto b = computer();
    addLine(*b, "Beurre");
    addLine(*a, "Sucre");
    a->tcourses.SaveToFile(courses);
    b->tcourses.SaveToFile(courses);

    const std::vector<std::string> both{"Pain 1", "Lait 1", "Oeufs 1", "Sucre 1", "Beurre 1"};
    EXPECT_EQ(fileLines(), both);
    EXPECT_EQ(lines(*b), both);
    EXPECT_FALSE(b->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(changeLog(b->tcourses), (std::vector<ChangeLogEntry>{{1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {5, 0, 4}}));
    EXPECT_EQ(b->tcourses.fileHash(), contentHash(readBytes(courses)));

    // The other computer, with nothing unwritten, takes the file as it is.
    EXPECT_EQ(a->tcourses.takeFileChanges(courses), Update::Reloaded);
    EXPECT_EQ(lines(*a), both);
    EXPECT_FALSE(a->tcourses.HasUnwrittenChanges());
    // A save that finds its own bytes merges nothing.
    EXPECT_EQ(b->tcourses.takeFileChanges(courses), Update::Unchanged);
}

TEST_F(SharedFiles, ChangesAndDeletionsOnBothSides)
{
    auto a = computer();
    auto b = computer();
    setQty(*a, "Lait", 2);
    goTo(*a, "Oeufs");
    a->tcourses.Delete();
    a->tcourses.SaveToFile(courses);
    // The same line changed on both sides keeps both versions.
    setQty(*b, "Lait", 3);
    goTo(*b, "Pain");
    b->tcourses.Delete();
    b->tcourses.SaveToFile(courses);
    EXPECT_EQ(fileLines(), (std::vector<std::string>{"Lait 2", "Lait 3"}));
    EXPECT_EQ(lines(*b), (std::vector<std::string>{"Lait 2", "Lait 3"}));
}

TEST_F(SharedFiles, AnEmptiedListKeepsTheLinesAddedElsewhere)
{
    auto a = computer();
    auto b = computer();
    addLine(*a, "Sucre");
    a->tcourses.SaveToFile(courses);
    b->tcourses.EmptyDataSet();
    b->tcourses.SaveToFile(courses);
    EXPECT_EQ(fileLines(), std::vector<std::string>{"Sucre 1"});
}

// A changed file that cannot be read is not a file without rows: the save
// fails, the file and the table stay as they were.
TEST_F(SharedFiles, AnUnreadableChangedFileStopsTheSave)
{
    auto b = computer();
    addLine(*b, "Beurre");
    for (const std::string& damaged : {std::string("<?xml version=\"1.0\"?><DATAPACKET"), fixture("categories_history.xml")}) {
        writeBytes(courses, damaged);
        try {
            b->tcourses.SaveToFile(courses);
            ADD_FAILURE() << "the save went through";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("a \u00e9t\u00e9 modifi\u00e9 par ailleurs"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readBytes(courses), damaged);
        EXPECT_EQ(lines(*b), (std::vector<std::string>{"Pain 1", "Lait 1", "Oeufs 1", "Beurre 1"}));
        EXPECT_TRUE(b->tcourses.HasUnwrittenChanges());
        EXPECT_THROW(b->tcourses.takeFileChanges(courses), DatabaseError);
        EXPECT_EQ(lines(*b).size(), 4u);
    }
    // A file gone or emptied has no rows to keep: the table's go back.
    for (bool removeIt : {true, false}) {
        if (removeIt)
            fs::remove(courses);
        else
            writeBytes(courses, "");
        b->tcourses.SaveToFile(courses);
        EXPECT_EQ(fileLines(), (std::vector<std::string>{"Pain 1", "Lait 1", "Oeufs 1", "Beurre 1"}));
    }
}

// Writing to another file than the table's own replaces it as before (the
// data-file tool's resave), whatever it held.
TEST_F(SharedFiles, AnotherFileIsReplacedNotMerged)
{
    auto a = computer();
    const std::string other = tmp / "Data/Autre.xml";
    fs::copy_file(courses, other);
    auto b = computer();
    addLine(*b, "Beurre");
    b->tcourses.SaveToFile(other);
    a->tcourses.SaveToFile(other);
    Tdm reader(tmp.path() + "/");
    reader.tcourses.LoadFromFile(other);
    EXPECT_EQ(lines(reader), (std::vector<std::string>{"Pain 1", "Lait 1", "Oeufs 1"}));
}

// While running: unwritten changes are merged and stay unwritten, nothing is
// written, the current row stays on its line, a pending row waits.
TEST_F(SharedFiles, TakingFileChangesWhileRunning)
{
    auto a = computer();
    auto b = computer();
    addLine(*a, "Sucre");
    a->tcourses.SaveToFile(courses);
    const std::string written = readBytes(courses);

    addLine(*b, "Beurre");
    goTo(*b, "Lait");
    EXPECT_EQ(b->tcourses.takeFileChanges(courses), Update::Merged);
    EXPECT_EQ(b->tcoursesProduits->AsString(), "Lait");
    EXPECT_TRUE(b->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(readBytes(courses), written);
    EXPECT_EQ(b->tcourses.takeFileChanges(courses), Update::Unchanged);
    // The merge's base is now the file: a save writes Beurre once, Sucre once.
    b->tcourses.SaveToFile(courses);
    const std::vector<std::string> both{"Pain 1", "Lait 1", "Oeufs 1", "Sucre 1", "Beurre 1"};
    EXPECT_EQ(fileLines(), both);

    // A row being typed is never dropped by a reload: the table says it is busy.
    a->tcourses.Append();
    a->tcoursesProduits->setAsString("Sel");
    EXPECT_EQ(a->tcourses.takeFileChanges(courses), Update::Busy);
    EXPECT_EQ(a->tcourses.State(), DataSetState::dsInsert);
    a->tcourses.Cancel();
    goTo(*a, "Oeufs");
    EXPECT_EQ(a->tcourses.takeFileChanges(courses), Update::Reloaded);
    EXPECT_EQ(a->tcoursesProduits->AsString(), "Oeufs");
    EXPECT_EQ(lines(*a), both);
}

// A reloaded categories table, with a row more from the other computer, stays on
// its category, and the products table still follows it.
TEST_F(SharedFiles, AReloadedCategoriesTableStaysOnItsCategory)
{
    const std::string categories = tmp / "Data/Categories.xml";
    const std::string products = tmp / "Data/Produits.xml";
    {
        Tdm first(tmp.path() + "/");
        for (const char* c : {"Fruits", "L\u00e9gumes"}) {
            first.tcategories.Append();
            first.tcategoriesCategories->setAsString(c);
            first.tcategories.Post();
        }
        first.tcategories.SaveToFile(categories);
        first.tproduits.SaveToFile(products);
    }
    Tdm a(tmp.path() + "/");
    a.tcategories.LoadFromFile(categories);
    a.tproduits.LoadFromFile(products);
    a.tcategories.Last();
    Tdm b(tmp.path() + "/");
    b.tcategories.LoadFromFile(categories);
    b.tcategories.Append();
    b.tcategoriesCategories->setAsString("Boissons");
    b.tcategories.Post();
    b.tcategories.SaveToFile(categories);
    EXPECT_EQ(a.tcategories.takeFileChanges(categories), Update::Reloaded);
    EXPECT_EQ(a.tcategoriesCategories->AsString(), "L\u00e9gumes");
    EXPECT_EQ(a.tcategories.RecordCount(), 3);
    a.tproduits.Append();
    EXPECT_EQ(a.tproduitsCategories->AsString(), "L\u00e9gumes");
    a.tproduits.Cancel();
}

TEST(ConflictCopies, NamesLeftBySyncTools)
{
    const struct {
        const char* name;
        bool copy;
    } cases[] = {
        {"Courses.sync-conflict-20261218-010203-ABCDEFG.xml", true},
        {"Courses (conflicted copy 2026-12-18 010203).xml", true},
        {"Courses (Marie's conflicted copy 2026-12-18).xml", true},
        {"Courses.xml", false},
        {"Courses.sync-conflict-.xml", false},
        {"Courses (copie).xml", false},
        {"Courses (conflicted copy 2026-12-18).xml.tmp", false},
        {"Produits.sync-conflict-20261218-010203-ABCDEFG.xml", false},
        {"MesCourses (conflicted copy 1).xml", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConflictCopy(c.name, "Courses.xml"), c.copy) << c.name;
}

// A copy whose base is not known adds the rows that the list lacks, equal
// rows counted, left unwritten; the rows only the list has stay.
TEST_F(SharedFiles, AConflictCopyAddsTheRowsTheTableLacks)
{
    auto a = computer();
    addLine(*a, "Sucre");
    addLine(*a, "Pain");
    goTo(*a, "Oeufs");
    a->tcourses.Delete();
    const std::string copy = tmp / "Data/Courses.sync-conflict-20261218-010203-ABCDEFG.xml";
    a->tcourses.SaveToFile(copy);
    auto b = computer();
    addLine(*b, "Beurre");
    EXPECT_TRUE(b->tcourses.takeCopyRows(readPacket(readBytes(copy)), {}));
    EXPECT_EQ(lines(*b), (std::vector<std::string>{"Pain 1", "Lait 1", "Oeufs 1", "Beurre 1", "Sucre 1", "Pain 1"}));
    EXPECT_TRUE(b->tcourses.HasUnwrittenChanges());
    EXPECT_FALSE(b->tcourses.takeCopyRows(readPacket(readBytes(copy)), {}));
    // Another table's file is refused as a load would refuse it, adding nothing.
    const std::string categories = tmp / "Data/Categories (conflicted copy 1).xml";
    writeBytes(categories, fixture("categories_history.xml"));
    EXPECT_THROW(b->tcourses.takeCopyRows(readPacket(readBytes(categories)), {}), DatabaseError);
    EXPECT_THROW(checkCopiedFile(b->tcourses, categories), DatabaseError);
    EXPECT_EQ(lines(*b).size(), 6u);
}

} // namespace

namespace {

// Two computers save within milliseconds; the sync tool keeps B's file and
// leaves A's as a conflict copy on both. A finds its own write in its
// journal and takes the copy against that write's base, then writes; B
// takes the file. The copy taken again adds nothing.
struct ConflictStory {
    const char* name;
    std::function<void(Tdm&)> a, b;
    std::vector<std::string> both;
};

class ConflictStories : public SharedFiles, public ::testing::WithParamInterface<ConflictStory> {};

TEST_P(ConflictStories, EveryLineOnceOnBothComputers)
{
    const ConflictStory& story = GetParam();
    const std::string base = readBytes(courses);
    auto a = computer();
    auto b = computer();
    WriteJournal journal(tmp / "journal-a");
    keepJournal(*a, journal);
    story.a(*a);
    a->tcourses.SaveToFile(courses);
    const std::string copy = tmp / "Data/Courses.sync-conflict-20261218-010203-BBBBBBB.xml";
    fs::rename(courses, copy);
    writeBytes(courses, base);
    story.b(*b);
    b->tcourses.SaveToFile(courses);

    EXPECT_EQ(a->tcourses.takeFileChanges(courses), Update::Reloaded);
    const std::string copied = readBytes(copy);
    const std::optional<RowFingerprints> ownBase = journal.baseOf("Courses.xml", contentHash(copied));
    ASSERT_TRUE(ownBase);
    EXPECT_TRUE(a->tcourses.takeCopyRows(readPacket(copied), *ownBase));
    a->tcourses.SaveToFile(courses);
    EXPECT_EQ(b->tcourses.takeFileChanges(courses), Update::Reloaded);

    EXPECT_EQ(sorted(fileLines()), sorted(story.both));
    EXPECT_EQ(sorted(lines(*a)), sorted(story.both));
    EXPECT_EQ(sorted(lines(*b)), sorted(story.both));
    // Taken again (a copy that could not go to the trash, a second start).
    EXPECT_FALSE(a->tcourses.takeCopyRows(readPacket(copied), *ownBase));
}

INSTANTIATE_TEST_SUITE_P(
    Stories, ConflictStories,
    ::testing::Values(
        ConflictStory{"each_adds_a_line", [](Tdm& a) { SharedFiles::addLine(a, "Pommes", 3); },
                      [](Tdm& b) { SharedFiles::addLine(b, "Carottes", 2); },
                      {"Pain 1", "Lait 1", "Oeufs 1", "Pommes 3", "Carottes 2"}},
        ConflictStory{"same_line_changed", [](Tdm& a) { SharedFiles::setQty(a, "Lait", 5); },
                      [](Tdm& b) { SharedFiles::setQty(b, "Lait", 7); },
                      {"Pain 1", "Lait 5", "Lait 7", "Oeufs 1"}},
        ConflictStory{"one_deletes_one_changes",
                      [](Tdm& a) {
                          SharedFiles::goTo(a, "Pain");
                          a.tcourses.Delete();
                      },
                      [](Tdm& b) { SharedFiles::setQty(b, "Oeufs", 12); }, {"Lait 1", "Oeufs 12"}},
        ConflictStory{"one_clears_one_adds", [](Tdm& a) { a.tcourses.EmptyDataSet(); },
                      [](Tdm& b) { SharedFiles::addLine(b, "Sel"); }, {"Sel 1"}}),
    [](const ::testing::TestParamInfo<ConflictStory>& param) { return std::string(param.param.name); });

// A killed with Lait 1 -> 3 unwritten; B then adds Poires 9 and changes Pain
// to 5 and saves. A's recovery copy, taken back, merges against its own base:
// nothing B saved is lost and Lait 3 is written.
TEST_F(SharedFiles, ARecoveryCopyTakenBackAfterTheFileChangedMergesAgainstItsBase)
{
    const RecoveryCopies copies(tmp / "state", tmp / "Data");
    {
        auto a = computer();
        setQty(*a, "Lait", 3);
        copies.write(a->tcourses, "Courses.xml", 0);
    }
    auto b = computer();
    addLine(*b, "Poires", 9);
    setQty(*b, "Pain", 5);
    b->tcourses.SaveToFile(courses);

    auto a = computer();
    const std::optional<RecoveryCopy> copy = copies.read("Courses.xml");
    ASSERT_TRUE(copy && copy->baseRows);
    EXPECT_TRUE(a->tcourses.takeCopyRows(copy->packet, recoveryBase(*copy, a->tcourses)));
    const std::vector<std::string> all{"Lait 3", "Oeufs 1", "Pain 5", "Poires 9"};
    EXPECT_EQ(sorted(lines(*a)), all);
    EXPECT_TRUE(a->tcourses.HasUnwrittenChanges());
    // The next write merges with what the file holds then.
    addLine(*b, "Sel");
    b->tcourses.SaveToFile(courses);
    a->tcourses.SaveToFile(courses);
    EXPECT_EQ(sorted(fileLines()), (std::vector<std::string>{"Lait 3", "Oeufs 1", "Pain 5", "Poires 9", "Sel 1"}));
}

// A file renamed into place by another writer between a save's check and
// its rename is swapped out, merged and written again, whether the file
// system exchanges files or not.
class SwappedIn : public SharedFiles, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        setBeforeReplaceHook(nullptr);
        useExchangeRename(true);
    }
};

TEST_P(SwappedIn, AFileArrivingDuringTheWriteIsMergedNotLost)
{
    useExchangeRename(GetParam());
    auto a = computer();
    auto b = computer();
    addLine(*b, "Beurre");
    fs::create_directory(tmp / "elsewhere");
    const std::string arriving = tmp / "elsewhere/Courses.xml";
    b->tcourses.SaveToFile(arriving);
    int calls = 0;
    setBeforeReplaceHook([&](const std::string& target) {
        if (calls++ == 0)
            fs::rename(arriving, target);
    });
    addLine(*a, "Sucre");
    a->tcourses.SaveToFile(courses);
    setBeforeReplaceHook(nullptr);

    const std::vector<std::string> both{"Pain 1", "Lait 1", "Oeufs 1", "Beurre 1", "Sucre 1"};
    EXPECT_EQ(fileLines(), both);
    EXPECT_EQ(lines(*a), both);
    EXPECT_FALSE(a->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(a->tcourses.takeFileChanges(courses), Update::Unchanged);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "Data"), fs::directory_iterator()), 1);
}

// A file arriving then that cannot be read is put back in place: the save
// fails as it does when the check finds such a file.
TEST_P(SwappedIn, AnUnreadableFileArrivingDuringTheWriteIsPutBack)
{
    useExchangeRename(GetParam());
    auto a = computer();
    addLine(*a, "Sucre");
    const std::string damaged = "<?xml version=\"1.0\"?><DATAPACKET";
    int calls = 0;
    setBeforeReplaceHook([&](const std::string& target) {
        if (calls++ > 0)
            return;
        writeBytes(target + ".arriving", damaged);
        fs::rename(target + ".arriving", target);
    });
    EXPECT_THROW(a->tcourses.SaveToFile(courses), DatabaseError);
    EXPECT_EQ(readBytes(courses), damaged);
    EXPECT_TRUE(a->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "Data"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Rename, SwappedIn, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Exchange" : "MoveAside"; });

// The other computer's file lists the fields in another order: rows are
// compared and written field by field, by name.
TEST_F(SharedFiles, AFileWithAnotherFieldOrderMergesByName)
{
    auto a = computer();
    a->tcourses.Append();
    a->tcoursesCategories->setAsString("Sucre");
    a->tcoursesProduits->setAsString("Epicerie");
    a->tcoursesQte->setAsFloat(1);
    a->tcourses.Post();
    a->tcourses.Append();
    a->tcoursesCategories->setAsString("Epicerie");
    a->tcoursesProduits->setAsString("Sucre");
    a->tcoursesQte->setAsFloat(2);
    a->tcourses.Post();
    writeBytes(courses, std::string(kDeclaration)
                            + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Qte\" fieldtype=\"r8\"/>"
                              "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
                              "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                              "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS><PARAMS/>"
                              "</METADATA><ROWDATA><ROW Qte=\"1\" Produits=\"Pain\"/><ROW Qte=\"1\" Produits=\"Lait\"/>"
                              "<ROW Qte=\"3\" Produits=\"Oeufs\"/><ROW Qte=\"1\" Produits=\"Beurre\" Categories=\"Frais\"/>"
                              "</ROWDATA></DATAPACKET>");
    a->tcourses.SaveToFile(courses);
    Tdm reader(tmp.path() + "/");
    reader.tcourses.LoadFromFile(courses);
    std::vector<std::string> shown;
    for (reader.tcourses.First(); !reader.tcourses.Eof(); reader.tcourses.Next())
        shown.push_back(reader.tcoursesCategories->AsString() + "/" + reader.tcoursesProduits->AsString() + " "
                        + reader.tcoursesQte->AsString());
    EXPECT_EQ(shown, (std::vector<std::string>{"/Pain 1", "/Lait 1", "/Oeufs 3", "Frais/Beurre 1", "Sucre/Epicerie 1",
                                               "Epicerie/Sucre 2"}));
    // Unchanged rows of the base are found in either order: none is doubled.
    EXPECT_EQ(lines(*a).size(), 6u);
}

} // namespace
