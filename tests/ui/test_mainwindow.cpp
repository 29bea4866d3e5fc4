// The main window's list operations, driven as the user drives them: the
// typical request end to end, the total and its rounding, the questions, and
// what reaches Courses.xml.
#include "mainwindow_test_support.h"

#include "Usaisiecategories.h"
#include "WrappedButton.h"

#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::data::DataSetState;
using filbrac::widgets::MsgButton;

namespace {

// The blank after the exclamation mark is part of the text; the comparisons are exact.
const QString reminderText = QStringLiteral("Inscrire la quantit\u00e9 avant d'enregistrer ! ");

// The list file after the cleared list got Pommes (slot 1) and then its quantity 3 (slot 2).
const QByteArray pommesTimesThree =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
    "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
    "<FIELD attrname=\"Qte\" fieldtype=\"r8\"/></FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 1 8\"/></METADATA>"
    "<ROWDATA><ROW RowState=\"5\" Categories=\"Fruits\" Produits=\"Pommes\" Prix=\"2.5\"/>"
    "<ROW RowState=\"12\" Categories=\"Fruits\" Produits=\"Pommes\" Prix=\"2.5\" Qte=\"3\"/></ROWDATA></DATAPACKET>";

// Rows count from 0. visualRect gives viewport coordinates, so the click goes to the viewport; the
// row must be scrolled into view for its centre to be clickable.
void clickRow(filbrac::widgets::TDBGrid* grid, int row, int column = 0)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Follows one purchase through real keys and clicks: the category filters the products, the
// clicked product is copied to the list, the typed quantity puts the line in edit, and saving
// posts it, writes the file, recomputes and clears the reminder. Each stage relies on the state
// left by the one before, hence the many ASSERTs.
TEST_F(MainWindowTest, TypicalRequestFromTheChooserToTheFile)
{
    start();
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    auto* w = frmprincipal;
    EXPECT_EQ(QApplication::focusWidget(), w->DBLookupComboBox1);
    EXPECT_EQ(total(), QStringLiteral("0,00 \u20ac"));
    EXPECT_EQ(reminder(), QString());

    QTest::keyClick(w->DBLookupComboBox1, Qt::Key_F);
    ASSERT_EQ(w->DBLookupComboBox1->text(), QStringLiteral("Fruits"));
    ASSERT_EQ(w->DBGrid2->model()->rowCount(), 2);   // Bananes, Pommes

    // The click moves the product table to Pommes, and the add copies from that current row.
    clickRow(w->DBGrid2, 1);
    ASSERT_EQ(dm->tproduitsProduits->AsString(), "Pommes");

    QTest::mouseClick(w->Button3, Qt::LeftButton);
    EXPECT_EQ(reminder(), reminderText);
    ASSERT_TRUE(w->DBGrid1->editorMode());
    EXPECT_EQ(QApplication::focusWidget(), w->DBGrid1->inplaceEditor());

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    // The first typed character already puts the table in edit. Saving depends on it, since its
    // post is refused when nothing is being edited.
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsEdit);

    // No Return was pressed: saving itself has to take the 3 out of the open editor. The total is
    // then 3 x 2,50 = 7,50.
    QTest::mouseClick(w->Button5, Qt::LeftButton);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(fileBytes("Courses.xml"), pommesTimesThree);
    EXPECT_EQ(total(), QStringLiteral("7,50 \u20ac"));
    EXPECT_EQ(reminder(), QString());
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsBrowse);
}

TEST_F(MainWindowTest, TotalIsASumOfCurrencyAmountsShownAsHashZeroPointZeroZero)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::optional<double>>> lines;   // price, quantity
        const char* shown;
    };
    // Amounts count ten-thousandths in 64 bits, which reaches about 9,22E14. So 0,99 x 0,333 =
    // 0,32967 becomes 0,3297 and shows 0,33, and two lines of 9E14 pass the range at 1,8E15 until
    // the third brings the sum back.
    const Case cases[] = {
        {"empty list", {}, "0,00 \u20ac"},
        {"2,10 x 1,5", {{2.10, 1.5}}, "3,15 \u20ac"},
        {"0,99 x 0,333 reads 0,3297", {{0.99, 0.333}}, "0,33 \u20ac"},
        {"no thousands separator", {{1234.5, 1}}, "1234,50 \u20ac"},
        {"negative", {{-1.5, 1}}, "-1,50 \u20ac"},
        {"exact half rounds away from zero", {{0.125, 1}}, "0,13 \u20ac"},
        {"2.675 lies below its half", {{2.675, 1}}, "2,67 \u20ac"},
        {"several lines", {{0.1, 1}, {0.2, 1}, {0.7, 3}}, "2,40 \u20ac"},
        // Each 0,00004 reads as 0 ten-thousandths: summed as doubles they would show 0,01.
        {"line totals rounded to 4 decimals before the sum", std::vector(200, std::pair{0.00004, std::optional(1.0)}),
         "0,00 \u20ac"},
        {"a line without quantity counts 0", {{2.5, std::nullopt}, {1.0, 2}}, "2,00 \u20ac"},
        // Past the amount's range on the way, back inside it at the end.
        {"only the final sum must fit", {{9e14, 1}, {9e14, 1}, {-9e14, 1}}, "900000000000000,00 \u20ac"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listOfApples(c.lines);
        frmprincipal->Button7Click();
        EXPECT_EQ(total(), QString::fromUtf8(c.shown));
    }
}

// A line total or a sum past the 64-bit currency amount gives the number error
// and no figure, the list stopped on the line at fault; the grid still shows
// such a price as money.
TEST_F(MainWindowTest, ATotalWithNoCurrencyAmountGivesTheNumberErrorAndNoFigure)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> lines;   // price, quantity
        const char* text;                               // in the error
        int row;                                        // where the list stops
    };
    // Rows count from 0. A line total out of range stops the walk at its own line, so the third
    // line of the first case is not reached. A sum is judged after the last line: row 1 of two
    // lines, row 2 of three. The error quotes the product or the sum, not the typed figure: 2 x
    // 1E20 gives "2E20".
    const Case cases[] = {
        {"a price of 1E20", {{1, 1}, {1e20, 1}, {2, 1}}, "1E20", 1},
        {"a quantity of 1E20", {{1, 1}, {2, 1e20}}, "2E20", 1},
        {"a sum past the range", {{9e14, 1}, {9e14, 1}}, "1,8E15", 1},
        {"a negative sum past the range", {{-9e14, 1}, {-9e14, 1}, {1, 1}}, "-1,8E15", 2},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listOfApples(c.lines);
        // A figure is put in the label first, so that finding it empty afterwards proves that the
        // failing recompute cleared it.
        frmprincipal->Label4->setText(QStringLiteral("0,00 \u20ac"));
        try {
            // Called directly, the handler lets its exception through to the test. The tests that
            // click the button with the mouse find the message in errors instead.
            frmprincipal->Button7Click();
            ADD_FAILURE() << "no error";
        } catch (const filbrac::data::DatabaseError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("'%1' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ "
                                     "'Prix_Total'").arg(QString::fromUtf8(c.text)));
        }
        EXPECT_EQ(total(), QString());
        EXPECT_EQ(dm->tcourses.RecNo(), c.row);
    }

    dm->tcourses.EmptyDataSet();
    addLine("Pommes", 1e20, 1);
    // Column 1 is the price. The grid groups thousands with a narrow no-break space, unlike the
    // total, which has no separator.
    const QModelIndex price = frmprincipal->DBGrid1->model()->index(0, 1);
    EXPECT_EQ(price.data().toString(), QStringLiteral("100\u202f000\u202f000\u202f000\u202f000\u202f000\u202f000,00 \u20ac"));
}

TEST_F(MainWindowTest, RecomputeLeavesTheListOnItsLastLine)
{
    start();
    addLine("Pommes", 1, 1);
    addLine("Poires", 1, 2);
    addLine("Prunes", 1, 3);
    // Starts from the first line, so that ending on the last one can come only from the recompute.
    dm->tcourses.First();
    frmprincipal->Button7Click();
    EXPECT_EQ(total(), QStringLiteral("6,00 \u20ac"));
    EXPECT_TRUE(dm->tcourses.Eof());
    // RecNo counts from 0, so 2 is the third line; the grid's current row follows the table.
    EXPECT_EQ(dm->tcourses.RecNo(), 2);
    EXPECT_EQ(frmprincipal->DBGrid1->currentIndex().row(), 2);

    // An empty list has no current row.
    dm->tcourses.EmptyDataSet();
    frmprincipal->Button7Click();
    // -1 is the record number of an empty table.
    EXPECT_EQ(dm->tcourses.RecNo(), -1);
    EXPECT_FALSE(frmprincipal->DBGrid1->currentIndex().isValid());
}

TEST_F(MainWindowTest, ShowingTheWindowComputesTheTotalOfTheLoadedList)
{
    // Written by an earlier run: two lines, the first current after loading.
    {
        // A second data module on the same folder plays the earlier run. The block ends its life
        // before start() makes the application's own.
        filbrac::data::Tdm seed((folder.path() + u'/').toStdString());
        seed.tcourses.LoadFromFile(seed.dataFilePath("Courses.xml"));
        seed.tcourses.Append();
        seed.tcoursesPrix->setAsFloat(2.5);
        seed.tcoursesQte->setAsFloat(2);
        seed.tcourses.Post();
        seed.tcourses.Append();
        seed.tcoursesPrix->setAsFloat(1.99);
        seed.tcoursesQte->setAsFloat(1);
        seed.tcourses.Post();
        seed.tcourses.SaveToFile(seed.dataFilePath("Courses.xml"));
    }
    start();
    // 2 x 2,50 + 1,99 = 6,99, although nothing was clicked.
    EXPECT_EQ(total(), QStringLiteral("6,99 \u20ac"));
    EXPECT_EQ(reminder(), QString());
    // Loading leaves the first line current; the second is current here because the recompute
    // walked the list to its end.
    EXPECT_EQ(dm->tcourses.RecNo(), 1);
    EXPECT_EQ(QApplication::focusWidget(), frmprincipal->DBLookupComboBox1);
}

TEST_F(MainWindowTest, AddingCopiesTheSelectedProductByPositionAndOpensItsQuantity)
{
    start();
    // A line already in the list shows that the add appends after it instead of replacing it.
    addLine("Eau", 0.5, 6);
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
    ASSERT_EQ(dm->tproduitsProduits->AsString(), "Bananes");
    const QString totalBefore = total();

    frmprincipal->Button3Click();
    auto& list = dm->tcourses;
    // The add posts the new line at once, before a quantity is typed. This is why the line
    // outlives a later cancel.
    EXPECT_EQ(list.State(), DataSetState::dsBrowse);
    EXPECT_EQ(list.RecordCount(), 2);
    EXPECT_EQ(list.RecNo(), 1);
    EXPECT_EQ(dm->tcoursesCategories->AsString(), "Fruits");
    EXPECT_EQ(dm->tcoursesProduits->AsString(), "Bananes");
    EXPECT_EQ(dm->tcoursesPrix->AsFloat(), 1.99);
    // The quantity is null, not 0, so its editor opens blank; the line total still reads as 0.
    EXPECT_TRUE(dm->tcoursesQte->IsNull());
    EXPECT_EQ(dm->tcoursesPrix_Total->AsFloat(), 0.0);

    auto* grid = frmprincipal->DBGrid1;
    EXPECT_EQ(grid->selectedField(), dm->tcoursesQte);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(grid->editorMode());
    EXPECT_EQ(grid->editorText(), QString());
    EXPECT_EQ(reminder(), reminderText);
    // Adding does not recompute. The figure stays until an action that does, such as saving.
    EXPECT_EQ(total(), totalBefore);

    // The price of that moment: a later change of the product leaves the line alone.
    dm->tproduits.Edit();
    dm->tproduitsPrix->setAsFloat(9.99);
    dm->tproduits.Post();
    EXPECT_EQ(dm->tcoursesPrix->AsFloat(), 1.99);
}

// Fruits renamed in the category editor: its products are found under the
// new name in the main window, and the next start reads them there too.
TEST_F(MainWindowTest, ARenamedCategoryKeepsItsProductsInTheMainWindow)
{
    start();
    // Reads the names from the grid's model, so it sees what the chosen category lets through and
    // not the whole product table.
    auto productsShown = [] {
        QStringList names;
        const QAbstractItemModel* model = frmprincipal->DBGrid2->model();   // product, price
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    };
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
    const QStringList fruits = productsShown();
    ASSERT_EQ(fruits, (QStringList{QStringLiteral("Bananes"), QStringLiteral("Pommes")}));

    // The editor works on the category table's current row, which the choice of Fruits above has
    // set. Button4Click has to come before the field is written, and Button3Click after it.
    frmsaisiecategories->Button4Click();
    dm->tcategoriesCategories->setAsString("Fruits frais");
    frmsaisiecategories->Button3Click();
    frmsaisiecategories->Button1Click();
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();

    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits frais"));
    EXPECT_EQ(frmprincipal->DBLookupComboBox1->text(), QStringLiteral("Fruits frais"));
    EXPECT_EQ(productsShown(), fruits);
    // The products have to be on disk already under the new name, because the restart below reads
    // them from the file.
    EXPECT_FALSE(dm->tproduits.HasUnwrittenChanges());

    // Drops the windows and tables of the first run, so that what the second start shows can come
    // only from the files.
    objects.reset();
    start();
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits frais"));
    EXPECT_EQ(productsShown(), fruits);
}

TEST_F(MainWindowTest, AddingFromACategoryWithoutProductsAddsAnEmptyLine)
{
    start();
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("L\u00e9gumes"));
    // Guards the premise: with a product present, the add would copy it and the blank line below
    // would not be tested.
    ASSERT_TRUE(dm->tproduits.IsEmpty());

    frmprincipal->Button3Click();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(dm->tcourses.RecordCount(), 1);
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsBrowse);
    EXPECT_EQ(dm->tcoursesCategories->AsString(), "");
    EXPECT_EQ(dm->tcoursesProduits->AsString(), "");
    // With no current product the price is copied as null, not as 0, and the line is posted all
    // the same.
    EXPECT_TRUE(dm->tcoursesPrix->IsNull());
    EXPECT_EQ(reminder(), reminderText);
}

TEST_F(MainWindowTest, AddingAgainPostsTheTypedQuantityButKeepsTheReminderAndTheFile)
{
    start();
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
    QTest::mouseClick(frmprincipal->Button3, Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    // The second add finds the line in edit with "2" in the open editor and posts it before
    // appending its own.
    QTest::mouseClick(frmprincipal->Button3, Qt::LeftButton);

    // The second add left its new line current, so the test goes back to the first to read its
    // quantity.
    dm->tcourses.First();
    EXPECT_EQ(dm->tcoursesQte->AsFloat(), 2.0);
    EXPECT_EQ(dm->tcourses.RecordCount(), 2);
    EXPECT_EQ(reminder(), reminderText);
    // Posting changes the table in memory alone; the file is still the one the test began with.
    EXPECT_EQ(fileBytes("Courses.xml"), fixtureBytes("Courses.xml"));
}

TEST_F(MainWindowTest, SavingWithNothingBeingEditedStopsAtThePost)
{
    start();
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
    frmprincipal->Button3Click();   // posted; its quantity editor open, nothing typed
    frmprincipal->Button3Click();
    // Moves off the last line on purpose: a recompute would end on row 1, so staying on row 0
    // shows that none ran.
    dm->tcourses.First();
    const QString totalBefore = total();

    // The post comes first in saving. When it fails, the steps after it are skipped: the reminder
    // stays, the total is not recomputed and the file is not written.
    QTest::mouseClick(frmprincipal->Button5, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("tcourses: L'ensemble de donn\u00e9es n'est pas en mode Edition ou Insertion."));
    EXPECT_EQ(reminder(), reminderText);
    EXPECT_EQ(total(), totalBefore);
    EXPECT_EQ(dm->tcourses.RecNo(), 0);   // no recompute walked it
    EXPECT_EQ(fileBytes("Courses.xml"), fixtureBytes("Courses.xml"));
}

TEST_F(MainWindowTest, ModifyEditsTheCurrentLineOnly)
{
    start();
    addLine("Pommes", 2.5, 1);
    const QString totalBefore = total();
    QWidget* focus = QApplication::focusWidget();
    frmprincipal->Button4Click();
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsEdit);
    // Unlike the add, modifying opens no cell editor and leaves the focus where it was.
    EXPECT_EQ(QApplication::focusWidget(), focus);
    EXPECT_EQ(total(), totalBefore);

    // Leaves the edit state before the list is emptied, so that the next state can come only from
    // the second Button4Click.
    dm->tcourses.Cancel();
    dm->tcourses.EmptyDataSet();
    frmprincipal->Button4Click();   // an empty list gets a new line instead
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsInsert);
}

TEST_F(MainWindowTest, DeleteAsksAndRecomputesButWritesNothing)
{
    start();
    addLine("Pommes", 2.5, 2);
    addLine("Poires", 1, 1);
    const QByteArray before = fileBytes("Courses.xml");

    // The answer has to be in place before the handler runs, since the question is asked and
    // answered inside the call.
    answer = MsgButton::Yes;
    frmprincipal->Button6Click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("Confirmer|Voluez-vous vraiment suppimer cette ligne ?"));
    EXPECT_EQ(dm->tcourses.RecordCount(), 1);
    // Poires, the line added last, is gone; 2 x 2,50 of Pommes remains.
    EXPECT_EQ(total(), QStringLiteral("5,00 \u20ac"));
    EXPECT_EQ(fileBytes("Courses.xml"), before);
}

TEST_F(MainWindowTest, NoToTheDeleteQuestionDropsATypedQuantity)
{
    start();
    addLine("Pommes", 2.5, 2);
    frmprincipal->Button7Click();
    ASSERT_TRUE(frmprincipal->DBGrid1->editField(dm->tcoursesQte));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    // Return moves the 5 from the editor into the field and leaves the line unposted, so the
    // cancel has a changed value to undo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // into the field, not posted
    ASSERT_EQ(dm->tcourses.State(), DataSetState::dsEdit);
    ASSERT_EQ(dm->tcoursesQte->AsFloat(), 5.0);

    answer = MsgButton::No;
    frmprincipal->Button6Click();
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsBrowse);
    EXPECT_EQ(dm->tcourses.RecordCount(), 1);
    EXPECT_EQ(dm->tcoursesQte->AsFloat(), 2.0);
    // 2 x 2,50 again. Had the 5 survived the refusal, the total would read 12,50.
    EXPECT_EQ(total(), QStringLiteral("5,00 \u20ac"));

    // A line added and never saved stays: it was posted by the add.
    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
    frmprincipal->Button3Click();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    frmprincipal->Button6Click();
    EXPECT_EQ(dm->tcourses.RecordCount(), 2);
    // The answer is still No. The cancel undoes the typed 4 and goes back to the line as posted,
    // which had no quantity.
    EXPECT_TRUE(dm->tcoursesQte->IsNull());
}

TEST_F(MainWindowTest, DeletingFromAnEmptyListStopsAtTheDelete)
{
    start();
    // A marker that no recompute could produce: finding it again shows that the handler stopped
    // before the total.
    frmprincipal->Label4->setText(QStringLiteral("untouched"));
    answer = MsgButton::Yes;
    QTest::mouseClick(frmprincipal->Button6, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("tcourses: "))) << errors[0].toStdString();
    EXPECT_EQ(total(), QStringLiteral("untouched"));
}

TEST_F(MainWindowTest, ClearingWritesTheFileWhateverTheAnswer)
{
    start();
    addLine("Pommes", 2.5, 2);
    addLine("Poires", 1, 1);
    addLine("Prunes", 3, 1);
    // Puts three lines in the file, so that the counts below tell which action wrote it.
    dm->tcourses.SaveToFile(dm->dataFilePath("Courses.xml"));
    answer = MsgButton::Yes;
    frmprincipal->Button6Click();   // Prunes, the last line after the recompute
    ASSERT_EQ(dm->tcourses.RecordCount(), 2);
    // The deletion is so far in memory only: two lines in the table, three in the file.
    EXPECT_EQ(countLinesInFile(), 3);

    answer = MsgButton::No;
    frmprincipal->Button12Click();
    EXPECT_EQ(questions.back(), QStringLiteral("Confirmer|voulez-vous vraiment effacer cette liste ?"));
    EXPECT_EQ(dm->tcourses.RecordCount(), 2);
    // Pommes 2 x 2,50 and Poires 1,00. Refusing the question leaves the list as it is but still
    // recomputes and saves.
    EXPECT_EQ(total(), QStringLiteral("6,00 \u20ac"));
    EXPECT_EQ(countLinesInFile(), 2);   // the deletion reached the file

    answer = MsgButton::Yes;
    frmprincipal->Button12Click();
    EXPECT_TRUE(dm->tcourses.IsEmpty());
    EXPECT_EQ(total(), QStringLiteral("0,00 \u20ac"));
    // Byte for byte the empty list of the fixture, so emptying drops the change log along with the
    // lines.
    EXPECT_EQ(fileBytes("Courses.xml"), fixtureBytes("Courses.xml"));   // no history left
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWindowTest, NoToTheClearingQuestionCancelsAChangedLine)
{
    start();
    addLine("Pommes", 2.5, 2);
    frmprincipal->Button4Click();
    // Written to the field but not posted: the total would be 10,00 if the refusal posted it
    // instead of cancelling.
    dm->tcoursesQte->setAsFloat(4);

    answer = MsgButton::No;
    frmprincipal->Button12Click();
    EXPECT_EQ(dm->tcourses.State(), DataSetState::dsBrowse);
    EXPECT_EQ(total(), QStringLiteral("5,00 \u20ac"));
}

TEST_F(MainWindowTest, ADamagedCategoriesFileLeavesTheSavedListAlone)
{
    // A list of one line, written by an earlier run.
    {
        // The block closes this data module before the saved bytes are read and the application
        // starts on the same folder.
        filbrac::data::Tdm seed((folder.path() + u'/').toStdString());
        seed.tcourses.Append();
        seed.tcoursesProduits->setAsString("Pommes");
        seed.tcoursesPrix->setAsFloat(2.5);
        seed.tcoursesQte->setAsFloat(3);
        seed.tcourses.Post();
        seed.tcourses.SaveToFile(seed.dataFilePath("Courses.xml"));
    }
    const QByteArray savedList = fileBytes("Courses.xml");
    struct Case {
        const char* name;
        std::optional<QByteArray> categories;   // none: no file
        QString error;
    };
    const Case cases[] = {
        {"malformed", QByteArray("<DATAPACKET Version=\"2.0\"><METADATA>"), QStringLiteral("Mismatch in datapacket.")},
        {"missing", std::nullopt,
         QStringLiteral("Impossible d'ouvrir le fichier \"") + dataFile("Categories.xml")
             + QStringLiteral("\". Le fichier sp\u00e9cifi\u00e9 est introuvable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one folder, so the file is removed first: the missing case needs it
        // absent, the malformed one writes its own.
        QFile::remove(dataFile("Categories.xml"));
        if (c.categories) {
            // The file is closed at the end of this block, which flushes the bytes before start()
            // reads them.
            QFile f(dataFile("Categories.xml"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.categories);
        }
        errors.clear();
        start();
        EXPECT_EQ(errors, std::vector<QString>{c.error});
        EXPECT_FALSE(dm->tcategories.Active());
        // With the category table closed nothing filters the products, so all three are there.
        EXPECT_EQ(dm->tproduits.RecordCount(), 3);   // every product, under no category

        const QAbstractItemModel* list = frmprincipal->DBGrid1->model();
        ASSERT_EQ(list->rowCount(), 1);
        EXPECT_EQ(list->index(0, 0).data().toString(), QStringLiteral("Pommes"));
        EXPECT_EQ(total(), QStringLiteral("7,50 \u20ac"));

        // Refusing to clear still writes the list. Bytes equal to the saved ones therefore show
        // that the list was loaded whole despite the failed category file.
        answer = MsgButton::No;
        QTest::mouseClick(frmprincipal->Button12, Qt::LeftButton);
        EXPECT_EQ(fileBytes("Courses.xml"), savedList);
        // Still the one error from the start; the click added none.
        EXPECT_EQ(errors.size(), 1u);
        // Ends this run so that the next case can start anew on the same folder.
        objects.reset();
    }
}
