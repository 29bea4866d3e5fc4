// The data grid on the shopping-list table: typing, row moves, Esc, delete,
// leaving the grid, and the model it shows.
#include "widget_test_support.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DataSetModel.h"
#include "Errors.h"
#include "table_inspector.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QLineEdit>
#include <QHeaderView>

#include <new>

using filbrac::data::DataSetState;
using filbrac::widgets::TColumn;
using filbrac::widgets::TDBGrid;
using namespace filbrac::widgets;
using filbrac::test::changeLog;

namespace {

// A column showing `field`, with the settings given and the others left unset.
TColumn column(const char* field, int width = -1, const char* title = "")
{
    TColumn c;
    c.fieldName = field;
    c.titleCaption = title;
    c.width = width;
    return c;
}

class DBGridTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        grid = adopt(new TDBGrid);
        grid->setOptions(dgEditing | dgTitles | dgColumnResize | dgTabs | dgConfirmDelete | dgCancelOnExit
                         | dgTitleClick | dgTitleHotTrack);
        grid->setColumns({column("Produits", 270, "Articles"), column("Prix"), column("Qte", 40),
                          column("Prix_Total", 94, "Total")});
        grid->setDataSource(&data->dscourses);
    }

    filbrac::data::TClientDataSet& table() { return data->tcourses; }
    DataSetState state() { return table().State(); }
    void clickRow(int row, int column = 0)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    TDBGrid* grid = nullptr;
};

TEST_F(DBGridTest, TypingIntoAnEmptyGridInsertsAndEnterWritesWithoutPosting)
{
    show(grid);
    type("P");
    EXPECT_EQ(state(), DataSetState::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    ASSERT_TRUE(grid->editorMode());
    EXPECT_EQ(grid->editorText(), "P");

    type("ommes");
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(data->tcoursesProduits->AsString(), "Pommes");
    EXPECT_EQ(state(), DataSetState::dsInsert);   // written, not posted
    EXPECT_EQ(table().RecordCount(), 0);

    // Tab walks the cells of the row; from the last cell of the last row it appends.
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->selectedField(), data->tcoursesPrix);
    type("1,5");
    key(Qt::Key_Tab);
    type("2");
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->selectedField(), data->tcoursesPrix_Total);
    EXPECT_DOUBLE_EQ(data->tcoursesPrix_Total->AsFloat(), 3.0);
    key(Qt::Key_Tab);
    EXPECT_EQ(table().RecordCount(), 1);           // the first line was posted
    EXPECT_EQ(state(), DataSetState::dsInsert);    // and a new one started
    EXPECT_EQ(table().RecNo(), 1);
    EXPECT_EQ(grid->selectedField(), data->tcoursesProduits);
    EXPECT_EQ(lineText(0, data->tcoursesQte), "2");

    // Up on the untouched new last row drops it.
    key(Qt::Key_Up);
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(changeLog(table()).size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBGridTest, MovingRowsPostsAChangedRowAndDropsAnUnchangedOne)
{
    addLine("Pommes", "2", "1");
    addLine("Poires", "3", "1");
    table().First();
    show(grid);
    grid->setSelectedField(data->tcoursesQte);

    // F2 opens on the text; leaving the row untouched logs nothing.
    key(Qt::Key_F2);
    EXPECT_EQ(grid->editorText(), "1");
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    key(Qt::Key_Down);
    EXPECT_EQ(table().RecNo(), 1);
    EXPECT_EQ(changeLog(table()).size(), 2u);

    // A typed change puts the row into editing and is posted when the row is left.
    type("4");
    EXPECT_EQ(state(), DataSetState::dsEdit);
    EXPECT_EQ(table().RecordCount(), 2);
    key(Qt::Key_Up);
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    EXPECT_EQ(table().RecNo(), 0);
    EXPECT_EQ(lineText(1, data->tcoursesQte), "4");
    EXPECT_EQ(lineText(1, data->tcoursesPrix_Total), data->tcoursesPrix_Total->displayText(12.0));
    EXPECT_EQ(changeLog(table()).size(), 3u);

    // Edited, then typed back to the same text: nothing stored.
    clickRow(1, 2);
    EXPECT_EQ(table().RecNo(), 1);
    type("4");
    key(Qt::Key_Return);
    key(Qt::Key_PageUp);
    EXPECT_EQ(table().RecNo(), 0);
    EXPECT_EQ(changeLog(table()).size(), 3u);
}

TEST_F(DBGridTest, DownOnTheLastRowAppendsOnceAndUpDropsTheUntouchedRow)
{
    addLine("Pommes", "2", "1");
    show(grid);
    key(Qt::Key_Down);
    EXPECT_EQ(state(), DataSetState::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    key(Qt::Key_Down);   // an untouched new last row does not append again
    EXPECT_EQ(grid->model()->rowCount(), 2);
    key(Qt::Key_Up);
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(table().RecNo(), 0);

    // A new row that was typed into is posted by Up instead.
    key(Qt::Key_Down);
    type("Kiwis");
    key(Qt::Key_Up);
    EXPECT_EQ(table().RecordCount(), 2);
    EXPECT_EQ(lineText(1, data->tcoursesProduits), "Kiwis");
}

TEST_F(DBGridTest, InsertStartsANewRowBeforeTheCurrentOne)
{
    addLine("Pommes", "2", "1");
    addLine("Poires", "3", "1");
    show(grid);   // the last row is current
    key(Qt::Key_Insert);
    EXPECT_EQ(state(), DataSetState::dsInsert);
    EXPECT_EQ(table().RecNo(), 1);
    type("Kiwis");
    key(Qt::Key_Up);
    ASSERT_EQ(table().RecordCount(), 3);
    EXPECT_EQ(lineText(0, data->tcoursesProduits), "Pommes");
    EXPECT_EQ(lineText(1, data->tcoursesProduits), "Kiwis");
    EXPECT_EQ(lineText(2, data->tcoursesProduits), "Poires");
}

TEST_F(DBGridTest, EscRestoresTheTextThenCancelsTheRow)
{
    addLine("Pommes", "2", "3");
    show(grid);
    grid->setSelectedField(data->tcoursesQte);
    type("5");
    EXPECT_EQ(state(), DataSetState::dsEdit);
    key(Qt::Key_Escape);
    EXPECT_TRUE(grid->editorMode());
    EXPECT_EQ(grid->editorText(), "3");
    EXPECT_EQ(state(), DataSetState::dsEdit);
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    EXPECT_EQ(data->tcoursesQte->AsString(), "3");

    // A written (not posted) change is cancelled by the same two presses.
    type("7");
    key(Qt::Key_Return);
    EXPECT_EQ(data->tcoursesQte->AsString(), "7");
    key(Qt::Key_Escape);
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    EXPECT_EQ(data->tcoursesQte->AsString(), "3");

    // On an empty table the new row disappears.
    table().EmptyDataSet();
    type("K");
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(state(), DataSetState::dsBrowse);
}

TEST_F(DBGridTest, RefusedCharactersAndTheCalculatedColumnChangeNothing)
{
    addLine("Pommes", "2", "3");
    show(grid);
    for (const char* field : {"Prix", "Qte"}) {
        grid->setSelectedField(table().FindField(field));
        type("x.");   // not a number character under a comma separator
        EXPECT_FALSE(grid->editorMode()) << field;
        EXPECT_EQ(state(), DataSetState::dsBrowse) << field;
    }
    grid->setSelectedField(data->tcoursesQte);
    type("1,5E2x");
    EXPECT_EQ(grid->editorText(), "1,5E2");

    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    grid->setSelectedField(data->tcoursesPrix_Total);
    type("5");
    key(Qt::Key_F2);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(state(), DataSetState::dsBrowse);
}

TEST_F(DBGridTest, CtrlDeleteDeletesAfterTheConfirmation)
{
    addLine("Pommes", "2", "1");
    addLine("Poires", "3", "1");
    show(grid);

    answer = MsgButton::Cancel;
    key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Confirmer");
    EXPECT_EQ(questions[0].text, "Supprimer l'enregistrement ?");
    EXPECT_EQ(table().RecordCount(), 2);

    answer = MsgButton::Ok;
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table().RecordCount(), 1);
    EXPECT_EQ(lineText(0, data->tcoursesProduits), "Pommes");

    grid->setOptions(grid->options() & ~TGridOptions(dgConfirmDelete));
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(table().RecordCount(), 0);

    key(Qt::Key_Delete, Qt::ControlModifier);   // empty table: nothing, no error
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBGridTest, LeavingDropsAnUntouchedNewRowOnlyWithCancelOnExit)
{
    addLine("Pommes", "2", "1");
    show(grid);
    key(Qt::Key_Down);
    other->setFocus();
    EXPECT_EQ(state(), DataSetState::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 1);

    grid->setOptions(grid->options() & ~TGridOptions(dgCancelOnExit));
    grid->setFocus();
    key(Qt::Key_Down);
    other->setFocus();
    EXPECT_EQ(state(), DataSetState::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

TEST_F(DBGridTest, LeavingWritesTheOpenEditorWithoutPosting)
{
    show(grid);
    type("Kiwis");
    other->setFocus();
    EXPECT_EQ(state(), DataSetState::dsInsert);   // changed, so even dgCancelOnExit keeps it
    EXPECT_EQ(data->tcoursesProduits->AsString(), "Kiwis");
    EXPECT_FALSE(grid->editorMode());
    table().Post();
    EXPECT_EQ(table().RecordCount(), 1);
}

TEST_F(DBGridTest, APastedControlCharacterShowsTheFieldsErrorAndKeepsTheCell)
{
    addLine("Pommes", "2", "1");
    show(grid);
    grid->setSelectedField(data->tcoursesProduits);
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->editorMode());
    grid->inplaceEditor()->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("Poires\x1B"));
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_Return);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Le texte contient le caract\u00e8re de contr\u00f4le U+001B, qui n'est pas admis dans le champ "
                         "'Produits'");
    EXPECT_TRUE(grid->editorMode());
    EXPECT_EQ(data->tcoursesProduits->AsString(), "Pommes");
}

TEST_F(DBGridTest, ATextTheFieldRefusesShowsTheErrorAndTakesTheFocusBack)
{
    addLine("Pommes", "2", "1");
    show(grid);
    grid->setSelectedField(data->tcoursesPrix);
    type("1,2,3");
    other->setFocus();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'1,2,3' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix'");  // ends in a quote: no full stop
    EXPECT_TRUE(grid->editorMode());
    EXPECT_EQ(focused(), grid->inplaceEditor());
    EXPECT_EQ(grid->editorText(), "1,2,3");

    // Moving the row fails the same way and stays on the row.
    key(Qt::Key_Up);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(state(), DataSetState::dsEdit);

    // Enter too; after a fix the row posts.
    key(Qt::Key_Return);
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_TRUE(grid->editorMode());
    QTest::keyClick(grid->inplaceEditor(), Qt::Key_A, Qt::ControlModifier);
    type("2,5");
    table().Post();
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_DOUBLE_EQ(data->tcoursesPrix->AsFloat(), 2.5);
}

TEST_F(DBGridTest, FocusControlOpensTheQuantityOfTheNewLineEmpty)
{
    addLine("Pommes", "2", "1");
    show(grid);
    other->setFocus();
    table().Append();
    data->tcoursesProduits->setAsString("Kiwis");
    table().Post();
    data->tcoursesQte->FocusControl();
    EXPECT_TRUE(grid->hasFocus() || grid->inplaceEditor()->hasFocus());
    EXPECT_EQ(grid->selectedField(), data->tcoursesQte);
    EXPECT_TRUE(grid->editorMode());
    EXPECT_EQ(grid->editorText(), "");
    EXPECT_EQ(grid->currentIndex().row(), 1);

    type("3");
    other->setFocus();
    table().Post();
    EXPECT_EQ(lineText(1, data->tcoursesQte), "3");

    // A hidden grid does not take it.
    window->hide();
    grid->setSelectedField(data->tcoursesProduits);
    data->tcoursesQte->FocusControl();
    EXPECT_EQ(grid->selectedField(), data->tcoursesProduits);
}

TEST_F(DBGridTest, TheCurrentRowFollowsTheTableAndClicksMoveTheTable)
{
    for (int i = 0; i < 5; ++i)
        addLine("Article " + std::to_string(i), "1", "1");
    show(grid);
    table().First();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    table().MoveBy(3);
    EXPECT_EQ(grid->currentIndex().row(), 3);

    clickRow(1, 2);
    EXPECT_EQ(table().RecNo(), 1);
    EXPECT_EQ(grid->selectedField(), data->tcoursesQte);
    key(Qt::Key_Down, Qt::ControlModifier);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(table().RecNo(), 0);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(table().RecNo(), 4);
}

// A table walking faster than the screen refreshes: the grid's current row is
// exact at every step, and the view scrolls to it once the event loop runs.
TEST_F(DBGridTest, AFastWalkKeepsTheCurrentRowExactAndTheViewCatchesUp)
{
    for (int i = 0; i < 80; ++i)
        addLine("Article " + std::to_string(i), "1", "1");
    show(grid);
    auto shown = [&](int row) {
        return grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0)));
    };
    table().First();
    QTest::qWait(40);
    table().MoveBy(40);   // a single move after a quiet spell scrolls at once
    EXPECT_TRUE(shown(40));

    for (table().First(); !table().Eof(); table().Next())
        ASSERT_EQ(grid->currentIndex().row(), table().RecNo());
    EXPECT_EQ(grid->currentIndex().row(), 79);
    QTRY_VERIFY(shown(79));
    EXPECT_FALSE(shown(0));
}

TEST_F(DBGridTest, ColumnsShowTitlesWidthsAndTexts)
{
    addLine("Pommes", "12,5", "1,5");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Articles");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Prix");
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(),
              QString::fromStdString(data->tcoursesPrix->displayText(12.5)));
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 2)).toString(), "1,5");
    EXPECT_EQ(grid->columnWidth(0), 270);
    EXPECT_EQ(grid->columnWidth(2), 40);

    // A width left unset: ten digit widths plus 4, or the title's plus 4 when wider.
    const QFontMetrics metrics(grid->font());
    EXPECT_EQ(grid->columnWidth(1), 10 * metrics.horizontalAdvance('0') + 4);
    QFont wide = grid->font();
    wide.setPixelSize(60);
    TColumn wideTitle = column("Prix", -1, "Un titre bien plus large");
    wideTitle.titleFont = wide;
    grid->setColumns({wideTitle});
    EXPECT_EQ(grid->columnWidth(0), QFontMetrics(wide).horizontalAdvance("Un titre bien plus large") + 4);

    // Without columns every field shows, aligned as the field says.
    grid->setColumns({});
    EXPECT_EQ(grid->model()->columnCount(), 5);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>()
                  & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

TEST_F(DBGridTest, OptionsDriveTheTitlesHeaderAndTabs)
{
    show(grid);
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_TRUE(grid->horizontalHeader()->sectionsMovable());

    grid->setOptions(dgEditing);
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->horizontalHeader()->sectionsMovable());
    addLine("Pommes", "2", "1");
    key(Qt::Key_Tab);   // without dgTabs Tab leaves the grid
    EXPECT_EQ(focused(), other);

    grid->setOptions(TGridOptions{});
    grid->setFocus();
    type("X");          // read only
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(state(), DataSetState::dsBrowse);
}

// Ctrl+Tab and Ctrl+Shift+Tab always leave the grid for the next and previous
// control, with or without dgTabs and from the grid or its open editor; leaving
// this way writes the editor as any other way out does.
TEST_F(DBGridTest, CtrlTabAndCtrlShiftTabLeaveTheGridWhateverTabDoesInside)
{
    addLine("Pommes", "2", "1");
    auto* before = new QLineEdit(window.get());
    before->setObjectName("before");
    layout->insertWidget(0, before);
    show(grid);
    QWidget::setTabOrder(before, grid);
    QWidget::setTabOrder(grid, other);

    struct Case {
        const char* name;
        TGridOptions options;
        const char* typed;   // into the Produits cell first, or nullptr
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QWidget* target;
    };
    const TGridOptions tabs = grid->options();
    const TGridOptions noTabs = tabs & ~TGridOptions(dgTabs);
    const Case cases[] = {
        {"Ctrl+Tab", tabs, nullptr, Qt::Key_Tab, Qt::ControlModifier, other},
        {"Ctrl+Shift+Tab", tabs, nullptr, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, before},
        {"Ctrl+Backtab", tabs, nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, before},
        {"Ctrl+Tab without dgTabs", noTabs, nullptr, Qt::Key_Tab, Qt::ControlModifier, other},
        {"Ctrl+Shift+Tab without dgTabs", noTabs, nullptr, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, before},
        {"Ctrl+Tab from the editor", tabs, "Kiwis", Qt::Key_Tab, Qt::ControlModifier, other},
        {"Ctrl+Shift+Tab from the editor", tabs, "Poires", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setOptions(c.options);
        grid->setFocus();
        grid->setSelectedField(data->tcoursesProduits);
        if (c.typed) {
            type(QString::fromLatin1(c.typed));
            ASSERT_EQ(focused(), grid->inplaceEditor());
        }
        key(c.key, c.mods);
        EXPECT_EQ(focused(), c.target);
        EXPECT_FALSE(grid->editorMode());
        EXPECT_EQ(data->tcoursesProduits->AsString(), c.typed ? c.typed : "Pommes");
        table().CheckBrowseMode();
    }
    EXPECT_TRUE(errors.empty());

    // Plain Tab still wraps between the cells.
    grid->setOptions(tabs);
    grid->setFocus();
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), grid);

    // A text the field refuses keeps the focus in the grid, as any way out does.
    grid->setSelectedField(data->tcoursesPrix);
    type("1,2,3");
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(focused(), grid->inplaceEditor());
}

TEST_F(DBGridTest, TheModelStaysConsistentThroughEveryTableOperation)
{
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    show(grid);
    addLine("Pommes", "2", "1");
    addLine("Poires", "3", "1");
    table().First();
    table().Insert();
    EXPECT_EQ(grid->model()->rowCount(), 3);
    table().Cancel();
    table().Append();
    data->tcoursesQte->setAsString("4");
    table().Post();
    table().Delete();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    table().setActive(false);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    table().setActive(true);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    table().EmptyDataSet();
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

// Reading a shown row raises nothing of its own: a fault under it (here the
// line total's calculation) must reach the error box, not show as a blank cell.
TEST_F(DBGridTest, AFaultReadingACellReachesTheErrorBoxOncePerChangeAfterThePaint)
{
    addLine("Pommes", "2", "1");
    addLine("Poires", "3", "1");
    const auto calculate = table().OnCalcFields;
    const auto failOnPoires = [&](auto fault) {
        table().OnCalcFields = [this, calculate, fault](filbrac::data::TClientDataSet& t) {
            if (data->tcoursesProduits->AsString() == "Poires")
                throw fault;
            calculate(t);
        };
    };
    auto& model = dynamic_cast<DataSetModel&>(*grid->model());
    QCoreApplication::processEvents();
    errors.clear();

    failOnPoires(filbrac::data::DatabaseError("tcourses: panne"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QString());
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QString());   // a second paint
    EXPECT_TRUE(errors.empty()) << "never from inside a paint";
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "tcourses: panne.");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "Poires");
    EXPECT_FALSE(model.data(model.index(0, 3)).toString().isEmpty());

    failOnPoires(std::bad_alloc());
    model.refreshRows();
    model.data(model.index(1, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 2u) << "a new change reports its fault again";
    table().OnCalcFields = calculate;
}

TEST_F(DBGridTest, TheProductGridTakesTheCurrentCategoryForANewRow)
{
    auto* products = new TDBGrid;
    products->setColumns({column("Produits"), column("Prix")});
    products->setDataSource(&data->dsproduits);
    addCategory("Fruits");
    show(products);
    type("Kiwis");
    key(Qt::Key_Up);   // posts
    ASSERT_EQ(data->tproduits.RecordCount(), 1);
    EXPECT_EQ(data->tproduitsCategories->AsString(), "Fruits");
    EXPECT_EQ(products->model()->rowCount(), 1);

    // Another category: the grid shows its (no) products.
    addCategory("L\u00e9gumes");
    EXPECT_EQ(products->model()->rowCount(), 0);
}

// The application ends the data store before the main window: its widgets
// must forget their links rather than reach into freed ones.
TEST_F(DBGridTest, WidgetsOutliveTheDataStore)
{
    addLine("Pommes", "2", "1");
    auto* chooser = new TDBLookupComboBox;
    chooser->setListSource(&data->dscategories);
    chooser->setListField("Categories");
    auto* edit = new TDBEdit;
    edit->setDataSource(&data->dscourses);
    edit->setDataField("Produits");
    layout->addWidget(chooser);
    layout->addWidget(edit);
    show(grid);
    type("K");
    data.reset();
    EXPECT_EQ(grid->dataSource(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(grid->editorMode());
    EXPECT_EQ(chooser->listSource(), nullptr);
    EXPECT_EQ(edit->dataSource(), nullptr);
    EXPECT_EQ(edit->text(), "");
    window.reset();
}

TEST_F(DBGridTest, ATextWiderThanItsCellIsCutAtTheEdgeNotShortened)
{
    addLine("Pommes", "0,99", "0,333");
    addLine("Poires", "1", "1");   // the current row, so that the first is drawn plain
    TColumn leftAligned = column("Qte", 200);
    leftAligned.alignment = Qt::AlignLeft;
    grid->setColumns({leftAligned});
    show(grid);
    const QModelIndex cell = grid->model()->index(0, 0);
    ASSERT_EQ(cell.data().toString(), "0,333");
    const QImage wide = grid->viewport()->grab(grid->visualRect(cell)).toImage();

    grid->horizontalHeader()->resizeSection(0, grid->fontMetrics().horizontalAdvance(QStringLiteral("0,33")));
    const QRect narrowRect = grid->visualRect(cell);
    const QImage narrow = grid->viewport()->grab(narrowRect).toImage();
    EXPECT_EQ(narrow, wide.copy(0, 0, narrow.width(), narrow.height()));
}

} // namespace
