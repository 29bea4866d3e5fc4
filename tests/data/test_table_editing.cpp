// Editing model of the tables: states, operations, errors and the history
// of slots, statuses and change log.
#include "Errors.h"
#include "table_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace filbrac::data;
using namespace filbrac::test;
using ::testing::ElementsAre;

namespace {

// Each test gets its own fixture and drives store.tcategories or store.tcourses through table
// calls, then reads back the visible rows, the slots, their statuses and the change log. A slot is
// one stored version of a row: posting a change adds a slot instead of overwriting, and a delete
// marks its slot, so there can be more slots than visible rows.
class Editing : public ::testing::Test, protected DataStoreFixture {};

// The flat log reads in threes: slot number from 1, the slot it replaces or 0, and the kind of
// operation. The inserts give 1,0,4 and 2,0,4, the change gives 3,1,8 because slot 3 replaces slot
// 1, and the delete gives 2,0,2.
TEST_F(Editing, HistoryOfInsertsChangeAndDeleteGivesStatusesAndLog)
{
    addCategory("Fruits");
    addCategory("L\u00e9gumes");
    TClientDataSet& t = store.tcategories;
    t.First();
    t.Edit();
    store.tcategoriesCategories->setAsString("Agrumes");
    t.Post();
    t.Next();
    t.Delete();

    // One status per slot, adding up what happened to it: 5 is the insert's 4 plus 1 for a
    // replaced version, 6 is 4 plus 2 for a deleted row, 12 is 4 plus 8 for the new version of an
    // inserted row.
    EXPECT_THAT(statuses(t), ElementsAre(5, 6, 12));
    EXPECT_THAT(flatLog(t), ElementsAre(1, 0, 4, 2, 0, 4, 3, 1, 8, 2, 0, 2));
    EXPECT_THAT(categories(), ElementsAre("Agrumes"));
    // The deleted row keeps its values in its slot, as Windows-1252 bytes: the accented letter is
    // the single byte E9.
    EXPECT_EQ(slotRows(t)[1][0], Value(std::string("L\xe9gumes")));

    // The packet carries replaced and deleted slots as well, three rows here although one is
    // visible, so the log's slot numbers still point at rows in it.
    const DataPacket p = t.packet();
    EXPECT_EQ(p.rows.size(), 3u);
    EXPECT_THAT(p.rowStates, ElementsAre(5, 6, 12));
}

TEST_F(Editing, ListClearedThenAddedThenQuantityGivesTwoVersions)
{
    TClientDataSet& t = store.tcourses;
    t.Append();
    store.tcoursesProduits->setAsString("Ancien");
    t.Post();
    // Without the restart, the next insert would be logged as slot 2 and its later change would
    // refer to slot 2 instead of 1.
    t.EmptyDataSet();
    t.Append();
    store.tcoursesCategories->setAsString("Fruits");
    store.tcoursesProduits->setAsString("Pommes");
    store.tcoursesPrix->setAsString("2,5");
    t.Post();
    EXPECT_THAT(flatLog(t), ElementsAre(1, 0, 4)); // slot numbering restarted

    // Post leaves the new row current, so this edits the same line: slot 2 replaces slot 1, and
    // the total becomes 2.5 x 3 = 7.5.
    t.Edit();
    store.tcoursesQte->setAsString("3");
    t.Post();
    EXPECT_THAT(statuses(t), ElementsAre(5, 12));
    EXPECT_THAT(flatLog(t), ElementsAre(1, 0, 4, 2, 1, 8));
    EXPECT_DOUBLE_EQ(store.tcoursesPrix_Total->AsFloat(), 7.5);
}

TEST_F(Editing, EditWithoutChangeStoresNothing)
{
    addCategory("Fruits");
    // Both packets are held as separate objects, so the first still shows the state from before
    // the edit.
    const DataPacket before = store.tcategories.packet();
    store.tcategories.Edit();
    store.tcategoriesCategories->setAsString("Fruits  "); // same value once stored
    store.tcategories.Post();
    const DataPacket after = store.tcategories.packet();
    // Whether a row changed is decided on the stored values, after trailing spaces are cut. A
    // comparison of the typed texts would add a slot and a log entry here.
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.changeLog, before.changeLog);
    EXPECT_EQ(store.tcategories.State(), DataSetState::dsBrowse);
}

TEST_F(Editing, ErrorsCarryTheTableNameAndChangeNothing)
{
    const std::string notEditing = "L'ensemble de donn\u00e9es n'est pas en mode Edition ou Insertion";
    const std::string empty = "Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es vide";
    const std::string closed = "Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es ferm\u00e9";

    addCategory("Fruits");
    TClientDataSet& t = store.tcategories;
    const auto logBefore = flatLog(t);
    // The state is checked before anything else: a table that is browsing refuses both Post and a
    // field assignment, and the message starts with the name of the table concerned.
    EXPECT_EQ(errorOf<DatabaseError>([&] { t.Post(); }), "tcategories: " + notEditing); // Post right after Post
    EXPECT_EQ(errorOf<DatabaseError>([&] { store.tcategoriesCategories->setAsString("X"); }), "tcategories: " + notEditing);
    EXPECT_EQ(errorOf<DatabaseError>([&] { store.tcourses.Delete(); }), "tcourses: " + empty);
    EXPECT_EQ(flatLog(t), logBefore);
    EXPECT_THAT(categories(), ElementsAre("Fruits"));

    TClientDataSet& c = store.tcourses;
    c.setActive(false);
    // Operations that need an open table, each with a name to print when its message differs. The
    // lambdas hold c by reference, so they all run against the same closed table.
    const std::vector<std::pair<const char*, std::function<void()>>> onClosed = {
        {"Insert", [&] { c.Insert(); }},         {"Append", [&] { c.Append(); }},
        {"Edit", [&] { c.Edit(); }},             {"Delete", [&] { c.Delete(); }},
        {"First", [&] { c.First(); }},           {"Next", [&] { c.Next(); }},
        {"RecordCount", [&] { (void)c.RecordCount(); }},
        {"EmptyDataSet", [&] { c.EmptyDataSet(); }},
        {"CheckBrowseMode", [&] { c.CheckBrowseMode(); }},
    };
    for (const auto& [name, operation] : onClosed)
        EXPECT_EQ(errorOf<DatabaseError>(operation), "tcourses: " + closed) << name;
    // Post and field assignment look at the editing state rather than at whether the table is
    // open, so a closed table gives the "not editing" message here.
    EXPECT_EQ(errorOf<DatabaseError>([&] { c.Post(); }), "tcourses: " + notEditing);
    EXPECT_EQ(errorOf<DatabaseError>([&] { store.tcoursesQte->setAsString("1"); }), "tcourses: " + notEditing);
    // Cancel with nothing pending is a silent no-op, even on a closed table.
    EXPECT_EQ(errorOf<DatabaseError>([&] { c.Cancel(); }), "(no error)");
    EXPECT_EQ(c.State(), DataSetState::dsInactive);
}

TEST_F(Editing, EditOnEmptyTableStartsANewRow)
{
    // There is no row to edit, so Edit acts as an insert. Modified stays false until a field is
    // set, which lets a later move drop the row.
    store.tcategories.Edit();
    EXPECT_EQ(store.tcategories.State(), DataSetState::dsInsert);
    EXPECT_FALSE(store.tcategories.Modified());
}

TEST_F(Editing, DeleteWhileInsertingDropsOnlyTheNewRow)
{
    addCategory("Fruits");
    TClientDataSet& t = store.tcategories;
    t.Insert();
    store.tcategoriesCategories->setAsString("Nouveau");
    // The pending row has no slot yet, so Delete just abandons it: Fruits stays and the log gains
    // no delete entry.
    t.Delete();
    EXPECT_EQ(t.State(), DataSetState::dsBrowse);
    EXPECT_THAT(categories(), ElementsAre("Fruits"));
    EXPECT_THAT(flatLog(t), ElementsAre(1, 0, 4));
}

TEST_F(Editing, InsertGoesInFrontOfCurrentRowUntilReopened)
{
    addCategory("Fruits");
    addCategory("L\u00e9gumes");
    chooseCategory("L\u00e9gumes");
    TClientDataSet& t = store.tcategories;
    t.Insert();
    // RecNo counts from 0: the new row takes position 1, where the chosen row was, and pushes that
    // one to 2.
    EXPECT_EQ(t.RecNo(), 1);
    store.tcategoriesCategories->setAsString("Boissons");
    t.Post();
    EXPECT_THAT(categories(), ElementsAre("Fruits", "Boissons", "L\u00e9gumes"));
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "Boissons");

    // The chosen place lives only as long as the table stays open. The new row sits in slot 3, and
    // reopening lists rows in slot order, so it comes last.
    t.setActive(false);
    t.setActive(true);
    EXPECT_THAT(categories(), ElementsAre("Fruits", "L\u00e9gumes", "Boissons"));
    EXPECT_EQ(t.RecNo(), 0);
}

TEST_F(Editing, CancelReturnsToTheRowCurrentBefore)
{
    for (const char* name : {"A", "B", "C"})
        addCategory(name);
    TClientDataSet& t = store.tcategories;
    chooseCategory("B");
    t.Insert();
    t.Cancel();
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "B");

    chooseCategory("A");
    t.Append();
    store.tcategoriesCategories->setAsString("D");
    t.Cancel();
    // Append first goes to the last row, so Cancel comes back to C and not to A, which was chosen
    // before.
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "C");
    EXPECT_THAT(categories(), ElementsAre("A", "B", "C"));

    t.Edit();
    store.tcategoriesCategories->setAsString("Z");
    t.Cancel();
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "C");
    // None of the three cancelled operations left a slot behind.
    EXPECT_EQ(slotRows(t).size(), 3u);
}

TEST_F(Editing, DeleteMakesTheNextRowCurrentOrThePreviousAtTheEnd)
{
    for (const char* name : {"A", "B", "C"})
        addCategory(name);
    TClientDataSet& t = store.tcategories;
    chooseCategory("B");
    t.Delete();
    // After a delete the following row is current. C is then the last one, so deleting it falls
    // back to A, and deleting A leaves no row, with Bof and Eof both true.
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "C");
    t.Delete();
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "A");
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    EXPECT_THAT(statuses(t), ElementsAre(6, 6, 6));
}

TEST_F(Editing, DeleteDuringEditDropsThePendingChange)
{
    addCategory("A");
    addCategory("B");
    TClientDataSet& t = store.tcategories;
    t.First();
    t.Edit();
    store.tcategoriesCategories->setAsString("Z");
    t.Delete();
    // The typed Z never reaches a slot: A goes straight from 4 to 6, with no replaced version and
    // no third slot.
    EXPECT_THAT(statuses(t), ElementsAre(6, 4));
    EXPECT_THAT(categories(), ElementsAre("B"));
}

TEST_F(Editing, FirstNextLoopVisitsEveryRowOnce)
{
    TClientDataSet& t = store.tcategories;
    int visited = 0;
    // First on an empty table sets Eof at once, so the loop body does not run.
    for (t.First(); !t.Eof(); t.Next())
        ++visited;
    EXPECT_EQ(visited, 0);

    for (const char* name : {"A", "B", "C"})
        addCategory(name);
    std::string seen;
    for (t.First(); !t.Eof(); t.Next())
        seen += store.tcategoriesCategories->AsString();
    EXPECT_EQ(seen, "ABC");
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "C"); // the loop stays on the last row

    t.First();
    EXPECT_TRUE(t.Bof());
    // MoveBy returns the steps really made: from row 0 of three, 5 is cut to 2. Trying to pass the
    // end sets Eof but keeps C current, so Prior lands on B.
    EXPECT_EQ(t.MoveBy(5), 2);
    EXPECT_TRUE(t.Eof());
    t.Prior();
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "B");
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(Editing, MovingEndsThePendingChange)
{
    addCategory("A");
    addCategory("B");
    TClientDataSet& t = store.tcategories;
    t.First();
    t.Edit();
    store.tcategoriesCategories->setAsString("A2");
    t.Next(); // changed: posted
    EXPECT_THAT(categories(), ElementsAre("A2", "B"));

    t.Append();
    t.First(); // untouched: dropped
    EXPECT_THAT(categories(), ElementsAre("A2", "B"));
    EXPECT_EQ(t.State(), DataSetState::dsBrowse);
    // Slots for A, B and A2: the changed row took a third slot while showing at A's place, and the
    // untouched append took none.
    EXPECT_EQ(slotRows(t).size(), 3u);
}

TEST_F(Editing, ClosingDropsTypedQuantityAndReopensOnFirstRow)
{
    TClientDataSet& t = store.tcourses;
    for (const char* name : {"Pommes", "Poires"}) {
        t.Append();
        store.tcoursesProduits->setAsString(name);
        store.tcoursesQte->setAsString("1");
        t.Post();
    }
    t.Edit();
    store.tcoursesQte->setAsString("9");
    t.setActive(false);
    EXPECT_FALSE(t.Active());
    // Unlike RecordCount, displayRowCount can be asked of a closed table and answers 0.
    EXPECT_EQ(t.displayRowCount(), 0);
    t.setActive(true);
    EXPECT_EQ(t.State(), DataSetState::dsBrowse);
    EXPECT_THAT(column(t, *store.tcoursesQte), ElementsAre("1", "1"));
    EXPECT_EQ(store.tcoursesProduits->AsString(), "Pommes");
    // Two inserts are logged and nothing for the 9: closing discards the edit, where a move would
    // post it.
    EXPECT_EQ(changeLog(t).size(), 2u);
}

TEST_F(Editing, NumberErrorLeavesThePendingRowAsItWas)
{
    TClientDataSet& t = store.tcourses;
    t.Append();
    // The decimal separator is the comma, so a dot is refused. The text is read in full before the
    // row is touched, so the field stays null and the row unmodified.
    EXPECT_EQ(errorOf<DatabaseError>([&] { store.tcoursesQte->setAsString("1.5"); }),
              "'1.5' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Qte'");
    EXPECT_FALSE(t.Modified());
    EXPECT_TRUE(store.tcoursesQte->IsNull());
    store.tcoursesQte->setAsString("1,5");
    EXPECT_EQ(errorOf<DatabaseError>([&] { store.tcoursesQte->setAsString("abc"); }),
              "'abc' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Qte'");
    EXPECT_DOUBLE_EQ(store.tcoursesQte->AsFloat(), 1.5);
}

TEST_F(Editing, EmptyDataSetRemovesEveryRowAndTheHistory)
{
    TClientDataSet& t = store.tcourses;
    t.Append();
    store.tcoursesProduits->setAsString("Pommes");
    t.Post();
    // Leaves a deleted slot and its log entry behind, so the checks below also cover history that
    // no longer shows as a row.
    t.Delete();
    t.Append();
    store.tcoursesProduits->setAsString("Poires");
    t.EmptyDataSet(); // the pending row is posted first, then removed with the rest
    EXPECT_TRUE(slotRows(t).empty());
    EXPECT_TRUE(changeLog(t).empty());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.State(), DataSetState::dsBrowse);
    EXPECT_TRUE(t.packet().rows.empty());
}

} // namespace
