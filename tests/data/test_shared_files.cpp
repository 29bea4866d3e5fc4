// Two computers on one data folder kept in sync: each store stands for one
// computer, both reading and writing the same file. A write never drops the
// other computer's lines, and a file changed under a running table is taken
// in without writing anything.
#include "ConflictCopies.h"
#include "ContentHash.h"
#include "CopiedRows.h"
#include "Errors.h"
#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "Udm.h"
#include "pinned_settings.h"
#include "table_inspector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace filbrac::data;
using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

using Update = TClientDataSet::FileUpdate;

class SharedFiles : public ::testing::Test {
protected:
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

// A conflict copy's rows that the list lacks are added, equal rows counted,
// and left unwritten; the rows only the list has stay.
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
    EXPECT_EQ(b->tcourses.addMissingRows(checkCopiedFile(b->tcourses, copy).accepted), 2);
    EXPECT_EQ(lines(*b), (std::vector<std::string>{"Pain 1", "Lait 1", "Oeufs 1", "Beurre 1", "Sucre 1", "Pain 1"}));
    EXPECT_TRUE(b->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(b->tcourses.addMissingRows(checkCopiedFile(b->tcourses, copy).accepted), 0);
    // Another table's file is refused as a load would refuse it, adding nothing.
    const std::string categories = tmp / "Data/Categories (conflicted copy 1).xml";
    writeBytes(categories, fixture("categories_history.xml"));
    EXPECT_THROW(checkCopiedFile(b->tcourses, categories), DatabaseError);
    EXPECT_EQ(lines(*b).size(), 6u);
}

} // namespace
