// The category editor driven as the user drives it: its buttons, its edit box
// and grid, and what reaches Categories.xml.
#include "editor_test_support.h"

#include "Usaisiecategories.h"

#include <QPushButton>

#include <algorithm>

using namespace filbrac::ui;

using filbrac::data::DataSetState;
using filbrac::widgets::MsgButton;
using Names = std::vector<std::string>;

namespace {

// The message starts with the table's name, so it also tells which table refused the operation.
const QString notEditing =
    QStringLiteral("tcategories: L'ensemble de donn\u00e9es n'est pas en mode Edition ou Insertion.");
// The names in the file before a test changes it; tests that expect no write compare the file with
// this list.
const char* fixtureNames[] = {"Boissons", "Fruits", "L\u00e9gumes"};

// Lets the tests look at the same column in two places: `shown()` reads the table in memory and
// `inFile()` reads Categories.xml. A change that is posted but not saved appears in the first and
// not in the second, and most checks rest on that difference.
class CategoryEditor : public EditorTest<Tfrmsaisiecategories> {
protected:
    filbrac::data::TClientDataSet& categories() { return store->tcategories; }
    Names shown() { return columnOf(categories(), "Categories"); }
    Names inFile() { return fileColumn("Categories.xml", "Categories"); }
    // Rows count from 0, so `moveTo(1)` is Fruits in the fixture. It goes through a click in the
    // grid, as a user would change rows, and not through the table.
    void moveTo(int row) { clickCell(window->DBGrid1, row); }
};

TEST_F(CategoryEditor, OpensWithTheEditBoxFocusedOnTheTableAsItWas)
{
    EXPECT_EQ(focused(), window->DBEdit1);
    EXPECT_EQ(window->DBEdit1->text(), QStringLiteral("Boissons"));
    EXPECT_EQ(window->DBGrid1->model()->rowCount(), 3);
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
}

TEST_F(CategoryEditor, NewTypedAndSavedCategoryReachesTheFile)
{
    click(window->Button2);
    // Button2 starts a new row at once, which also empties the edit box because that box shows the
    // current row.
    EXPECT_EQ(categories().State(), DataSetState::dsInsert);
    EXPECT_EQ(window->DBEdit1->text(), QString());
    retype(window->DBEdit1, QStringLiteral("\u00c9picerie"));
    click(window->Button3);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
    // The row was inserted in front of Boissons but is read back last: the names come back sorted,
    // with É placed after L.
    EXPECT_EQ(inFile(), (Names{"Boissons", "Fruits", "L\u00e9gumes", "\u00c9picerie"}));
    EXPECT_EQ(focused(), window->Button3);   // no handler moves the focus
}

// The products go with their category, in the write that names it, so that
// none disappears from the main window.
TEST_F(CategoryEditor, RenamingTakesItsProductsAlongInTheSameWrite)
{
    moveTo(1);   // Fruits: Bananes, Pommes
    // The product table shows only the products of the current category, so this count must be
    // taken while Fruits is current.
    ASSERT_EQ(store->tproduits.RecordCount(), 2);
    retype(window->DBEdit1, QStringLiteral("Agrumes"));
    click(window->Button3);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(inFile(), (Names{"Agrumes", "Boissons", "L\u00e9gumes"}));
    // The same two products under the new name. Had they kept "Fruits", the count for Agrumes
    // would be 0.
    EXPECT_EQ(store->tproduits.RecordCount(), 2);
    // This reads the whole file, not just the current category: the two renamed products and the
    // one that belongs to Boissons.
    EXPECT_EQ(fileColumn("Produits.xml", "Categories"), (Names{"Agrumes", "Agrumes", "Boissons"}));
    EXPECT_FALSE(store->tproduits.HasUnwrittenChanges());
    EXPECT_EQ(store->tproduits.State(), DataSetState::dsBrowse);
}

// While another category keeps the old name, the products show under it and stay.
TEST_F(CategoryEditor, RenamingOneOfTwoSameNamedCategoriesLeavesTheProducts)
{
    click(window->Button2);
    retype(window->DBEdit1, QStringLiteral("Fruits"));
    click(window->Button3);
    // Taken after the second Fruits has been saved, so that only the rename can account for a
    // difference.
    const QByteArray products = fileBytes("Produits.xml");
    // The new row went in front of Boissons, so the rows are Fruits, Boissons, Fruits, Légumes,
    // and the fixture's one is at position 2.
    moveTo(2);   // the fixture's Fruits
    ASSERT_EQ(store->tcategoriesCategories->AsString(), "Fruits");
    retype(window->DBEdit1, QStringLiteral("Agrumes"));
    click(window->Button3);
    EXPECT_EQ(inFile(), (Names{"Agrumes", "Boissons", "Fruits", "L\u00e9gumes"}));
    // Agrumes has no products: they still carry the name Fruits and are found under the category
    // that kept it.
    EXPECT_EQ(store->tproduits.RecordCount(), 0);
    EXPECT_EQ(fileBytes("Produits.xml"), products);
    EXPECT_FALSE(store->tproduits.HasUnwrittenChanges());
}

TEST_F(CategoryEditor, SameNamesAndEmptyNamesArePostedUnchecked)
{
    click(window->Button2);
    retype(window->DBEdit1, QStringLiteral("Fruits"));
    click(window->Button3);
    // New followed directly by save: the untouched row is posted with an empty name. Pressing New
    // again, or closing the tables for a backup, drops such a row instead.
    click(window->Button2);
    click(window->Button3);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(inFile(), (Names{"", "Boissons", "Fruits", "Fruits", "L\u00e9gumes"}));
}

TEST_F(CategoryEditor, EditBoxTakesThirtyCharacters)
{
    // One character more than the box accepts; the last one is cut off while typing and no error
    // is shown.
    retype(window->DBEdit1, QString(31, u'x'));
    EXPECT_EQ(window->DBEdit1->text(), QString(30, u'x'));
    click(window->Button3);
    const Names names = inFile();
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(30, 'x')), names.end());
}

TEST_F(CategoryEditor, SavingTwiceReportsNotEditingAndWritesNothing)
{
    // Button4 puts the row into edit state, so the first save has something to end and succeeds.
    // It leaves the table browsing, which is what makes the second save fail.
    click(window->Button4);
    click(window->Button3);
    ASSERT_TRUE(errors.empty());
    // With the file gone, a write would have to create it again, so its absence at the end proves
    // that nothing was written.
    ASSERT_TRUE(QFile::remove(dataFile("Categories.xml")));
    click(window->Button3);
    EXPECT_EQ(errors, std::vector<QString>{notEditing});
    EXPECT_FALSE(QFile::exists(dataFile("Categories.xml")));
}

TEST_F(CategoryEditor, NewTwiceDropsAnUntouchedRowAndPostsATypedOne)
{
    // A new row stands before the current one.
    struct Case {
        // An empty string means that nothing is typed between the two presses of New.
        const char* typed;
        Names whileInserting;
        Names afterCancel;
    };
    // In the second case "Viandes" is posted before Boissons, then the next new row opens before
    // "Viandes". Cancel removes only that last row. The first case leaves the table as it was, so
    // the second needs no reset.
    const Case cases[] = {
        {"", {"", "Boissons", "Fruits", "L\u00e9gumes"}, {"Boissons", "Fruits", "L\u00e9gumes"}},
        {"Viandes", {"", "Viandes", "Boissons", "Fruits", "L\u00e9gumes"}, {"Viandes", "Boissons", "Fruits", "L\u00e9gumes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        click(window->Button2);
        if (*c.typed)
            retype(window->DBEdit1, QString::fromUtf8(c.typed));
        click(window->Button2);
        EXPECT_EQ(categories().State(), DataSetState::dsInsert);
        EXPECT_EQ(shown(), c.whileInserting);
        click(window->Button5);
        EXPECT_EQ(shown(), c.afterCancel);
    }
    EXPECT_EQ(inFile(), (Names(std::begin(fixtureNames), std::end(fixtureNames))));
}

TEST_F(CategoryEditor, ModifyAndCancelDropThePendingName)
{
    // Retyping alone would also start an edit; pressing Button4 first checks that the button does
    // so before any key is typed.
    click(window->Button4);
    EXPECT_EQ(categories().State(), DataSetState::dsEdit);
    retype(window->DBEdit1, QStringLiteral("Eaux"));
    click(window->Button5);
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
    EXPECT_EQ(window->DBEdit1->text(), QStringLiteral("Boissons"));
    click(window->Button5);   // browsing: nothing happens
    EXPECT_TRUE(errors.empty());
}

TEST_F(CategoryEditor, DeleteAsksAndAnyOtherAnswerDropsThePendingChange)
{
    struct Case {
        MsgButton answer;
        Names after;
    };
    // Yes comes last because it removes the row on which the other two cases depend.
    const Case cases[] = {
        {MsgButton::No, {"Boissons", "Fruits", "L\u00e9gumes"}},
        {MsgButton::Cancel, {"Boissons", "Fruits", "L\u00e9gumes"}},
        {MsgButton::Yes, {"Fruits", "L\u00e9gumes"}},
    };
    const QByteArray before = fileBytes("Categories.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        questions.clear();
        answer = c.answer;
        // Leaves a change pending when Button6 is pressed. After No or Cancel the name must be
        // Boissons again, not "Eaux", which is also the state the next case starts from.
        retype(window->DBEdit1, QStringLiteral("Eaux"));
        click(window->Button6);
        EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Confirmer|Voluez-vous vraiment suppimer cette categorie ?")});
        EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
        EXPECT_EQ(shown(), c.after);
    }
    // Deleting changes only the table; the file is still complete after the confirmed deletion.
    EXPECT_EQ(fileBytes("Categories.xml"), before);
    EXPECT_EQ(store->tproduits.RecordCount(), 2);   // Fruits' products, still in the table
}

TEST_F(CategoryEditor, DeletingTheLastCategoryThenOnceMoreGivesTheEmptyTableError)
{
    // Three rows, three confirmed deletions: `answer` is not set here, so the support's initial
    // answer has to be the one that confirms.
    for (int i = 0; i < 3; ++i)
        click(window->Button6);
    ASSERT_TRUE(errors.empty());
    click(window->Button6);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("tcategories: Impossible d'effectuer cette op\u00e9ration sur "
                                                          "un ensemble de donn\u00e9es vide.")});
}

TEST_F(CategoryEditor, GridDeletesWithItsOwnQuestion)
{
    struct Case {
        MsgButton answer;
        Names after;
    };
    // The grid asks with Ok and Cancel, where Button6 asks with Yes and No, and its text is
    // different too.
    const Case cases[] = {
        {MsgButton::Cancel, {"Boissons", "Fruits", "L\u00e9gumes"}},
        {MsgButton::Ok, {"Boissons", "L\u00e9gumes"}},
    };
    for (const Case& c : cases) {
        questions.clear();
        answer = c.answer;
        // Selects Fruits again for each case, and the click gives the grid the focus it needs to
        // receive Ctrl+Delete.
        moveTo(1);
        key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Confirmer|Supprimer l'enregistrement ?")});
        EXPECT_EQ(shown(), c.after);
    }
    EXPECT_EQ(inFile(), (Names(std::begin(fixtureNames), std::end(fixtureNames))));
}

TEST_F(CategoryEditor, GridEditsInPlaceAndPostsWhenTheRowIsLeft)
{
    moveTo(1);
    // Typing on a selected cell opens it for editing, with no need for Button4 first.
    type(QStringLiteral("Primeurs"));
    EXPECT_EQ(categories().State(), DataSetState::dsEdit);
    key(Qt::Key_Tab);   // one column: Tab moves to the next row
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
    EXPECT_EQ(store->tcategoriesCategories->AsString(), "L\u00e9gumes");
    EXPECT_EQ(shown(), (Names{"Boissons", "Primeurs", "L\u00e9gumes"}));
    EXPECT_EQ(inFile(), (Names(std::begin(fixtureNames), std::end(fixtureNames))));   // posting writes nothing
}

TEST_F(CategoryEditor, QuitWritesEveryChangeIncludingUnpostedTypingAndHides)
{
    moveTo(0);
    click(window->Button6);                        // Boissons deleted
    window->DBEdit1->setFocus();
    window->DBEdit1->selectAll();
    type(QStringLiteral("Agrumes"));               // Fruits renamed, still being typed
    // The focus must still be in the edit box, because leaving it could hand the text to the
    // table. Here "Quiiter" itself has to collect the unfinished name before writing.
    ASSERT_EQ(focused(), window->DBEdit1);
    window->Button1->click();                      // pressed with the keyboard's focus left alone
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
    // Both changes are in the file: the deletion, which was already posted, and the name that was
    // still being typed.
    EXPECT_EQ(inFile(), (Names{"Agrumes", "L\u00e9gumes"}));
}

// Answered "&Non", the question after a failed "Quiiter" keeps the window.
TEST_F(CategoryEditor, RefusedWritesShowTheErrorKeepTheFileAndTheWindow)
{
    answer = MsgButton::No;
    const QByteArray before = fileBytes("Categories.xml");
    makeReadOnly("Categories.xml");
    // Only the beginning of the message is compared; what follows the file name is left open.
    const QString createError = QStringLiteral("Impossible de cr\u00e9er le fichier \"") + dataFile("Categories.xml");

    retype(window->DBEdit1, QStringLiteral("Eaux"));
    click(window->Button3);   // posted, not written
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(createError)) << errors[0].toStdString();
    // The name stays in the table although the file refused it, so the user's typing is not lost.
    EXPECT_EQ(shown().front(), "Eaux");
    EXPECT_TRUE(questions.empty());   // "Enregistrer" is no way out

    retype(window->DBEdit1, QStringLiteral("Sodas"));
    click(window->Button1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[1].startsWith(createError));
    // Only the attempt to close brings up this question. The save that failed before it showed
    // just the error.
    EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Confirmer|") + Tfrmsaisiecategories::closeUnwrittenQuestion()});
    EXPECT_TRUE(window->isVisible());
    // Ended as the write would have ended it: posted, and still unwritten.
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
    EXPECT_EQ(shown().front(), "Sodas");
    EXPECT_TRUE(categories().HasUnwrittenChanges());
    EXPECT_EQ(fileBytes("Categories.xml"), before);

    // A missing data folder is refused the same way.
    QFile(dataFile("Categories.xml")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The file was made writable again first, so the missing folder is the only cause left for the
    // next refusal.
    ASSERT_TRUE(QDir(folder.path() + QStringLiteral("/Data")).removeRecursively());
    click(window->Button1);
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_TRUE(window->isVisible());
}

// Return presses a button only while that button has the focus (each
// window's buttons are tried in test_window_reading).
TEST_F(CategoryEditor, EscPressesNoButtonNorDoesEnterInTheEditBox)
{
    window->DBEdit1->setFocus();
    key(Qt::Key_Return);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    // A button pressed by Esc would leave a trace in the checks below: a hidden window for
    // Button1, insert state for Button2, a question for Button6.
    for (QPushButton* b : {window->Button1, window->Button2, window->Button3, window->Button6}) {
        b->setFocus();
        key(Qt::Key_Escape);
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(categories().State(), DataSetState::dsBrowse);
    EXPECT_EQ(shown(), (Names(std::begin(fixtureNames), std::end(fixtureNames))));
}

} // namespace
