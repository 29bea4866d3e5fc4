// The mark of changes that no write has reached: what sets it, what clears
// it, and what a pending row or text still being typed counts for.
#include "DataLink.h"
#include "TempFolder.h"
#include "Udm.h"
#include "pinned_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include <sys/stat.h>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// A list of two lines (Pommes 3, Poires 1) just saved to Data/Courses.xml,
// so that nothing is unwritten to begin with.
class UnwrittenChanges : public ::testing::Test {
public:
    void SetUp() override
    {
        std::filesystem::create_directory(folder / "Data");
        addLine("Pommes", 3);
        addLine("Poires", 1);
        list().SaveToFile(file());
        // The cursor goes back to Pommes, so a Delete straight after the setup leaves Poires as
        // the one line.
        list().First();
        ASSERT_FALSE(list().HasUnwrittenChanges());
    }
    TClientDataSet& list() { return store.tcourses; }
    std::string file() const { return store.dataFilePath("Courses.xml"); }
    void addLine(const char* product, double quantity)
    {
        list().Append();
        store.tcoursesProduits->setAsString(product);
        store.tcoursesQte->setAsFloat(quantity);
        list().Post();
    }

    // The order of these members matters: the settings are pinned and the folder exists before the
    // store is built on its path, and the store is destroyed before the folder.
    PinnedSettings settings;
    TempFolder folder;
    Tdm store{folder.path() + "/"};
};

// Writes `text` into its field when the table asks bound controls for what
// they still hold, as a grid's open cell editor does.
class TypingLink : public DataLink {
public:
    explicit TypingLink(TField& field) : m_field(field) {}
    void dataSetChanged() override {}
    void updateData() override
    {
        // Counts every request, even with no text waiting, so a test can tell not being asked from
        // having nothing to give.
        ++asked;
        // The exchange empties text before setAsString runs, so a text is handed over once, even
        // when the field refuses it with an exception.
        if (!text.empty())
            m_field.setAsString(std::exchange(text, {}));
    }
    std::string text;
    int asked = 0;

private:
    TField& m_field;
};

} // namespace

TEST_F(UnwrittenChanges, EachOperationSetsTheMarkOnlyWhenItChangesWhatAWriteWouldStore)
{
    struct Case {
        const char* name;
        // The fixture's members are public because the cases reach them through a plain
        // UnwrittenChanges reference, which protected access would not allow from a test's derived
        // class.
        std::function<void(UnwrittenChanges&)> act;
        bool unwritten;
    };
    // The cases fall into two groups: those that leave rows or pending values different from the
    // file, and those that end where they began. A pending row counts before its post, but only
    // once it holds a changed value.
    const Case cases[] = {
        {"a line appended and posted", [](auto& t) { t.addLine("Bananes", 2); }, true},
        {"a quantity changed and posted", [](auto& t) {
             t.list().Edit();
             t.store.tcoursesQte->setAsFloat(5);
             t.list().Post();
         }, true},
        {"a line deleted", [](auto& t) { t.list().Delete(); }, true},
        {"the list emptied", [](auto& t) { t.list().EmptyDataSet(); }, true},
        {"a quantity being typed, not posted", [](auto& t) {
             t.list().Edit();
             t.store.tcoursesQte->setAsFloat(5);
         }, true},
        {"a new line with a value, not posted", [](auto& t) {
             t.list().Append();
             t.store.tcoursesProduits->setAsString("Kiwis");
         }, true},
        {"a posted edit that puts back the same value", [](auto& t) {
             // Pommes was loaded with 3, so this post goes through without altering anything a
             // save would store.
             t.list().Edit();
             t.store.tcoursesQte->setAsFloat(3);
             t.list().Post();
         }, false},
        {"a pending edit changed and changed back", [](auto& t) {
             // The pending value is judged as it stands, 3 against the row's 3. A flag raised by
             // the first assignment and left up would fail here.
             t.list().Edit();
             t.store.tcoursesQte->setAsFloat(9);
             t.store.tcoursesQte->setAsFloat(3);
         }, false},
        {"an untouched new line", [](auto& t) { t.list().Append(); }, false},
        {"an untouched new line ended by a move", [](auto& t) {
             t.list().Append();
             t.list().First();
         }, false},
        {"a change cancelled", [](auto& t) {
             t.list().Edit();
             t.store.tcoursesQte->setAsFloat(5);
             t.list().Cancel();
         }, false},
        {"a new line deleted before its post", [](auto& t) {
             // Delete on a row not yet posted only drops that row. Were it to remove a loaded line
             // instead, the mark would be set.
             t.list().Append();
             t.store.tcoursesProduits->setAsString("Kiwis");
             t.list().Delete();
         }, false},
        {"cursor moves only", [](auto& t) {
             t.list().Last();
             t.list().First();
             t.list().Next();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case saves, so the file still holds the two lines from the setup, and loading it
        // gives each case the same start whatever the last one left pending.
        list().LoadFromFile(file());
        ASSERT_FALSE(list().HasUnwrittenChanges());
        c.act(*this);
        EXPECT_EQ(list().HasUnwrittenChanges(), c.unwritten);
    }
}

TEST_F(UnwrittenChanges, EmptyingATableThatHoldsNothingChangesNothing)
{
    // The first emptying removes two lines and is saved, so that the second one meets a table that
    // is already empty.
    list().EmptyDataSet();
    list().SaveToFile(file());
    list().EmptyDataSet();
    EXPECT_FALSE(list().HasUnwrittenChanges());
}

TEST_F(UnwrittenChanges, ASuccessfulSaveOrLoadClearsTheMarkAFailedSaveKeepsIt)
{
    // Deleting Pommes leaves Poires in the file. This is the single record counted at the end,
    // after Bananes has been lost by loading again.
    list().Delete();
    list().SaveToFile(file());
    EXPECT_FALSE(list().HasUnwrittenChanges());

    addLine("Bananes", 2);
    ::chmod((folder / "Data").c_str(), 0555);
    // Only the folder is closed to writing, not the file, so the failure comes from the save
    // having to create or replace an entry in the folder.
    EXPECT_ANY_THROW(list().SaveToFile(file()));
    ::chmod((folder / "Data").c_str(), 0755);
    EXPECT_TRUE(list().HasUnwrittenChanges()) << "the file keeps the old list";

    list().LoadFromFile(file());
    EXPECT_FALSE(list().HasUnwrittenChanges()) << "the rows are the file's again";
    EXPECT_EQ(list().RecordCount(), 1);
}

TEST_F(UnwrittenChanges, ClosingKeepsTheMarkForTheReopenedRowsAndAnEmptyFileKeepsTheRows)
{
    // The deletion is left unsaved on purpose, so that there is a change whose mark can be
    // followed through closing and loading.
    list().Delete();
    list().setActive(false);
    EXPECT_FALSE(list().HasUnwrittenChanges()) << "a closed table cannot be written";
    list().setActive(true);
    EXPECT_TRUE(list().HasUnwrittenChanges()) << "the deletion is back with the rows";

    // A file of 0 bytes gives the table back its rows, so their changes stay unwritten.
    std::ofstream(folder / "Data/Vide.xml").close();
    list().LoadFromFile(folder / "Data/Vide.xml");
    EXPECT_EQ(list().RecordCount(), 1);
    EXPECT_TRUE(list().HasUnwrittenChanges());

    // A missing file leaves the table closed with the rows it had.
    EXPECT_ANY_THROW(list().LoadFromFile(folder / "Data/Absent.xml"));
    // The failed load closed the table, and a closed table reports no changes. The mark shows
    // again only after the reopening below.
    EXPECT_FALSE(list().HasUnwrittenChanges());
    list().setActive(true);
    EXPECT_TRUE(list().HasUnwrittenChanges());
}

TEST_F(UnwrittenChanges, UpdateRecordCountsTextStillBeingTypedOnlyWhileEditing)
{
    TypingLink typing(*store.tcoursesQte);
    // The data source gets a pointer to a local object, so the link is taken off again before the
    // test ends.
    store.dscourses.addLink(&typing);

    list().UpdateRecord();
    EXPECT_EQ(typing.asked, 0) << "nothing is asked in browse mode";

    list().Edit();
    typing.text = "7";
    EXPECT_FALSE(list().HasUnwrittenChanges()) << "the text is still in the control";
    list().UpdateRecord();
    EXPECT_EQ(typing.asked, 1);
    EXPECT_EQ(list().State(), DataSetState::dsEdit) << "written into the row, not posted";
    EXPECT_TRUE(list().HasUnwrittenChanges());

    // Cancel puts the quantity back from 7 to 3; otherwise the mark would still be up from the
    // first edit and the last check would mean nothing.
    list().Cancel();
    typing.text = "1.5";   // not a number under a comma separator
    list().Edit();
    // The refused text never reaches the row, so although the table is still being edited, nothing
    // in it differs from the file.
    EXPECT_ANY_THROW(list().UpdateRecord());
    EXPECT_FALSE(list().HasUnwrittenChanges());
    store.dscourses.removeLink(&typing);
}
