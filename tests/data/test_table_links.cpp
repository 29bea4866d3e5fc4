// What bound widgets hear from a table and the rows they see.
#include "DataLink.h"
#include "Errors.h"
#include "table_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>

using namespace filbrac::data;
using namespace filbrac::test;
using ::testing::ElementsAre;

namespace {

// A bound widget that writes down what it hears.
class RecordingLink : public DataLink {
public:
    // What was heard, in order, as short texts that the tests compare whole.
    std::vector<std::string> heard;
    // Lets a test write a field at the moment the table asks for pending text. An exception thrown
    // here passes through to the table operation that asked.
    std::function<void()> onUpdateData;
    // The field this link accepts the focus for; while null, it declines requests for a real
    // field.
    TField* focusable = nullptr;

    void dataSetChanged() override { heard.push_back("changed"); }
    void dataSetScrolled(int distance) override { heard.push_back("scrolled " + std::to_string(distance)); }
    // A null field is noted as "*".
    void recordChanged(TField* field) override { heard.push_back("record " + (field ? field->FieldName() : "*")); }
    void editingChanged() override { heard.push_back("editing"); }
    void activeChanged() override { heard.push_back("active"); }
    void updateData() override
    {
        // Noted before the hook runs, so a request whose write fails is still on record.
        heard.push_back("update");
        if (onUpdateData)
            onUpdateData();
    }
    void focusControl(TField* field, bool& handled) override
    {
        if (field == focusable) {
            heard.push_back("focus " + field->FieldName());
            // Tells the source that the request is taken; a link that leaves handled alone lets
            // the next one be asked.
            handled = true;
        }
    }
};

class Links : public ::testing::Test, protected DataStoreFixture {
protected:
    RecordingLink grid;
    RecordingLink other;
    void SetUp() override
    {
        // Links are told in the order they were added, so grid comes before other.
        store.dscourses.addLink(&grid);
        store.dscourses.addLink(&other);
        for (const char* name : {"Pommes", "Poires", "Prunes"}) {
            store.tcourses.Append();
            store.tcoursesProduits->setAsString(name);
            store.tcourses.Post();
        }
        // Drops what the three inserts caused. Only grid is cleared, so other still holds those
        // entries when a test begins.
        grid.heard.clear();
    }
    void TearDown() override
    {
        // The links are members of this class and are destroyed before the store in the base
        // class, so they leave the source while they still exist.
        store.dscourses.removeLink(&grid);
        store.dscourses.removeLink(&other);
    }
    // Reads the rows as a widget would see them, including a pending one at its display place.
    std::vector<std::string> listed() const { return column(store.tcourses, *store.tcoursesProduits); }
};

TEST_F(Links, WidgetsHearEachStepOfAnEdit)
{
    TClientDataSet& t = store.tcourses;
    t.First();
    t.Next();
    t.Edit();
    store.tcoursesQte->setAsString("2");
    t.Post();
    t.Append();
    t.Cancel();
    // First gives "changed" and Next "scrolled 1"; Edit gives "editing" and the assignment "record
    // Qte". Post asks for "update" while the row can still be written, then reports the new state
    // and the rows. Append and Cancel each give "editing" and "changed", and Cancel asks for no
    // update since typed text is thrown away.
    EXPECT_THAT(grid.heard, ElementsAre("changed", "scrolled 1", "editing", "record Qte", "update", "editing",
                                        "changed", "editing", "changed", "editing", "changed"));
}

TEST_F(Links, AWidgetWritesItsTextBeforeThePost)
{
    TClientDataSet& t = store.tcourses;
    // Nothing is assigned between Edit and Post, so the 4 comes from the link alone. Post must ask
    // for it before deciding whether the row changed: three inserts and this change make four log
    // entries.
    grid.onUpdateData = [&] { store.tcoursesQte->setAsString("4"); };
    t.Edit();
    t.Post();
    EXPECT_EQ(store.tcoursesQte->AsFloat(), 4.0);
    EXPECT_EQ(changeLog(t).size(), 4u);
}

TEST_F(Links, AFailingWidgetWriteStopsTheOperation)
{
    TClientDataSet& t = store.tcourses;
    t.Last();
    t.Edit();
    store.tcoursesQte->setAsString("1");
    // The hook fails on each request. Post, First and setRecNo all ask the links to write before
    // they post or move, so each stops with the row still in edit, its 1 kept and no slot added.
    grid.onUpdateData = [&] { store.tcoursesQte->setAsString("x"); };
    const auto slotsBefore = slotRows(t).size();
    EXPECT_THROW(t.Post(), DatabaseError);
    EXPECT_THROW(t.First(), DatabaseError);
    EXPECT_THROW(t.setRecNo(0), DatabaseError);
    EXPECT_EQ(t.State(), DataSetState::dsEdit);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(store.tcoursesQte->AsFloat(), 1.0);
    EXPECT_EQ(slotRows(t).size(), slotsBefore);
}

TEST_F(Links, FocusGoesToTheFirstWidgetThatCanTakeIt)
{
    grid.focusable = store.tcoursesQte;
    other.focusable = store.tcoursesQte;
    store.tcoursesQte->FocusControl();
    EXPECT_THAT(grid.heard, ElementsAre("focus Qte"));
    // The entries left from SetUp are still in other, so only its last one is checked: the request
    // must have stopped at grid.
    EXPECT_TRUE(other.heard.empty() || other.heard.back() != "focus Qte");
}

TEST_F(Links, PendingInsertShowsAtItsPlace)
{
    TClientDataSet& t = store.tcourses;
    t.First();
    t.Next();
    t.Insert();
    store.tcoursesProduits->setAsString("Cerises");
    // The pending row counts as a display row but not as a record until it is posted. It goes in
    // front of Poires, at position 1, and Post keeps it there.
    EXPECT_EQ(t.displayRowCount(), 4);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_TRUE(t.isPendingRow(1));
    EXPECT_THAT(listed(), ElementsAre("Pommes", "Cerises", "Poires", "Prunes"));
    t.Post();
    EXPECT_THAT(listed(), ElementsAre("Pommes", "Cerises", "Poires", "Prunes"));
    EXPECT_FALSE(t.isPendingRow(1));

    t.Append();
    // An appended row comes after the four others, at index 4, and shows as an empty text.
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_THAT(listed(), ElementsAre("Pommes", "Cerises", "Poires", "Prunes", ""));
}

TEST_F(Links, RowMoveOfAWidgetEndsThePendingChangeFirst)
{
    TClientDataSet& t = store.tcourses;
    t.First();
    t.Insert(); // untouched new row at display row 0
    // The index counts the pending row: it is 0, Pommes 1, Poires 2. Dropping the untouched row
    // moves Poires to 1, so the target has to be tied to its row before the pending one ends;
    // using 2 afterwards would land on Prunes.
    t.setRecNo(2); // the widget pointed at Poires
    EXPECT_EQ(store.tcoursesProduits->AsString(), "Poires");
    EXPECT_EQ(t.State(), DataSetState::dsBrowse);

    t.Edit();
    store.tcoursesQte->setAsString("5");
    // The quantity was changed, so this move posts it to Poires before going to Pommes.
    t.setRecNo(0);
    EXPECT_EQ(store.tcoursesProduits->AsString(), "Pommes");
    EXPECT_THAT(column(t, *store.tcoursesQte), ElementsAre("", "5", ""));

    t.Next();
    t.Insert(); // a changed new row in front of Poires, posted by the move
    store.tcoursesProduits->setAsString("Cerises");
    // Here the new row is posted and keeps its place, so index 3 means Prunes before and after.
    t.setRecNo(3); // the widget pointed at Prunes
    EXPECT_EQ(store.tcoursesProduits->AsString(), "Prunes");
    EXPECT_THAT(listed(), ElementsAre("Pommes", "Cerises", "Poires", "Prunes"));
}

TEST_F(Links, LineTotalsOfAnyRowAreComputedWhenRead)
{
    TClientDataSet& t = store.tcourses;
    const char* prices[] = {"2", "0,5", "1,25"};
    t.First();
    for (const char* price : prices) {
        t.Edit();
        store.tcoursesPrix->setAsString(price);
        store.tcoursesQte->setAsString("2");
        // Next posts the edited row before moving, so the loop needs no Post.
        t.Next();
    }
    t.First();
    // Totals of rows that are not current are worked out from their own price and quantity: 2 x 2,
    // 0.5 x 2 and 1.25 x 2.
    EXPECT_THAT(column(t, *store.tcoursesPrix_Total), ElementsAre("4,00 \u20ac", "1,00 \u20ac", "2,50 \u20ac"));
    t.Edit();
    store.tcoursesQte->setAsString("3"); // the pending row shows its new total
    EXPECT_EQ(store.tcoursesPrix_Total->displayText(t.valueAt(0, *store.tcoursesPrix_Total)), "6,00 \u20ac");
    // Reading row 2 neither moves the table nor ends the edit on row 0, as the state check below
    // confirms.
    EXPECT_EQ(store.tcoursesPrix_Total->displayText(t.valueAt(2, *store.tcoursesPrix_Total)), "2,50 \u20ac");
    EXPECT_EQ(t.State(), DataSetState::dsEdit);
}

TEST_F(Links, OpeningAndClosingAreHeard)
{
    store.tcourses.setActive(false);
    store.tcourses.setActive(true);
    // Both closing and opening report "active" first and "changed" second.
    EXPECT_THAT(grid.heard, ElementsAre("active", "changed", "active", "changed"));
}

// A link told of a change may leave, or make another leave: every other link
// still hears that change once, and one that left before its turn does not.
TEST_F(Links, ALinkLeavingWhileToldMakesNoOtherMissTheChange)
{
    // Notes the change before removing the leaver, so it counts its own change even when it is the
    // one leaving.
    struct Leaving : RecordingLink {
        TDataSource* source = nullptr;
        DataLink* leaver = nullptr;
        void dataSetChanged() override
        {
            RecordingLink::dataSetChanged();
            source->removeLink(leaver);
        }
    } first;
    first.source = &store.dscourses;
    const auto changes = [](const RecordingLink& l) { return std::count(l.heard.begin(), l.heard.end(), "changed"); };
    struct Case {
        const char* what;
        DataLink* leaver;
        long grid, other;
    };
    // A link already told when it leaves still counts 1; one removed before its turn counts 0.
    // Removing the link being told must not make the source skip grid, which then moves into its
    // place.
    const Case cases[] = {
        {"the link told leaves", &first, 1, 1},
        {"the next one is made to leave", &grid, 0, 1},
        {"the last one is made to leave", &other, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the order for each case, since the previous one took a link out. removeLink is
        // also called for links that are not attached, as first is on the first pass. The cast
        // gives the list a single element type.
        for (RecordingLink* l : {static_cast<RecordingLink*>(&first), &grid, &other}) {
            store.dscourses.removeLink(l);
            store.dscourses.addLink(l);   // told in this order: first, grid, other
            l->heard.clear();
        }
        first.leaver = c.leaver;
        store.tcourses.setActive(false);
        EXPECT_EQ(changes(first), 1);
        EXPECT_EQ(changes(grid), c.grid);
        EXPECT_EQ(changes(other), c.other);
        // Reopens the table for the next case. The change heard here is not counted, because the
        // lists are cleared before the next close.
        store.tcourses.setActive(true);
    }
    // first is a local of this test and would be gone before the fixture closes the store, so it
    // must leave the source here.
    store.dscourses.removeLink(&first);
}

// A detail table whose master's source goes first must neither follow nor
// leave that source afterwards. The source lives in a buffer that is spoilt
// once it is gone, so any later use of it fails here, sanitizer or not.
TEST(MasterSource, ADetailTableOutlivesItsMastersSource)
{
    PinnedSettings settings;
    TClientDataSet master("tcategories");
    master.addField<TStringField>("Categories", 30);
    master.setActive(true);
    master.Append();
    master.Fields()[0]->setAsString("Fruits");
    master.Post();

    // Raw aligned storage lets the test end the source by an explicit destructor call and still
    // own the bytes afterwards.
    alignas(TDataSource) unsigned char room[sizeof(TDataSource)];
    auto* source = new (room) TDataSource("dscategories");
    source->setDataSet(&master);
    {
        // The inner block ends the detail table after the source but before master, so its
        // destructor also runs with the source already gone.
        TClientDataSet detail("tproduits");
        detail.addField<TStringField>("Categories", 30);
        detail.addField<TStringField>("Produits", 50);
        detail.setIndexFieldNames("Categories");
        detail.setActive(true);
        detail.setMasterSource(source, "Categories");
        detail.Append();
        // The new detail row takes its Categories value from the master's current row through the
        // link.
        EXPECT_EQ(detail.Fields()[0]->AsString(), "Fruits");
        detail.Fields()[1]->setAsString("Pommes");
        detail.Post();

        // The destructor has to detach both sides: the master, which would otherwise notify the
        // source, and the detail, which follows it.
        source->~TDataSource();
        for (std::size_t i = 0; i < sizeof room; ++i)
            room[i] = static_cast<unsigned char>(0x80 + i);   // no pointer in it leads anywhere
        master.Append();   // no longer heard by the detail
        master.Fields()[0]->setAsString("L\u00e9gumes");
        master.Post();
        // The master now stands on another category. A detail still following it would filter out
        // its Fruits row and count 0.
        EXPECT_EQ(detail.RecordCount(), 1);
        EXPECT_EQ(detail.Fields()[1]->AsString(), "Pommes");
    }
}

} // namespace
