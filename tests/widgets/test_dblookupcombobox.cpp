// The category chooser: choosing, incremental search, and when it forgets.
#include "widget_test_support.h"

#include "DBLookupComboBox.h"

#include <QAbstractItemView>
#include <QScopeGuard>

using filbrac::widgets::TDBLookupComboBox;

namespace {

// Drives a real chooser over the categories table and checks where its text, the table's cursor
// and the products of the current category agree and where they part. The fixture fills both
// tables, returns to the first row and only then links the chooser, so its tests start from known
// rows with nothing chosen. They act through keys, mouse, chooseKey or the table itself. Search
// time comes from a member advanced by hand, so the two-second window needs no waiting.
class DBLookupTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Row numbers in the tests follow this order, counted from 0: Boissons 0, Fruits 1,
        // Fromages 2, Légumes 3, fruits secs 4. Three names begin with an f in either case, so a
        // search for it has to pick among them.
        for (const char* name : {"Boissons", "Fruits", "Fromages", "L\u00e9gumes", "fruits secs"})
            addCategory(name);
        // The only product belongs to Fruits, so a product count of 1 goes with Fruits and 0 with
        // the other categories.
        data->tproduits.Append();
        data->tproduitsProduits->setAsString("Pommes");
        data->tproduitsCategories->setAsString("Fruits");
        data->tproduits.Post();
        data->tcategories.First();

        chooser = adopt(new TDBLookupComboBox);
        chooser->setListSource(&data->dscategories);
        chooser->setListField("Categories");
        chooser->setKeyField("Categories");
        chooser->setSearchClock([this] { return now; });
    }

    std::string currentCategory() const { return data->tcategoriesCategories->AsString(); }

    TDBLookupComboBox* chooser = nullptr;
    std::int64_t now = 100000;
};

// The cursor already stands on Boissons when the chooser appears, yet the text is empty: a choice
// fills it, not the table's position.
TEST_F(DBLookupTest, StartsEmptyAndAChoiceMovesTheTableAndTheProducts)
{
    show(chooser);
    EXPECT_FALSE(chooser->hasChoice());
    EXPECT_EQ(chooser->text(), "");
    EXPECT_EQ(chooser->dropDownRows(), 7);
    EXPECT_EQ(chooser->listItems(),
              QStringList({"Boissons", "Fruits", "Fromages", "L\u00e9gumes", "fruits secs"}));

    // Enter on the highlighted entry of the opened list.
    chooser->showPopup();
    QAbstractItemView* list = chooser->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(chooser->maxVisibleItems(), 7);
    // Making row 1 current only highlights Fruits; the Return sent to the list, not to the
    // chooser, makes the choice.
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(chooser->text(), "Fruits");
    EXPECT_EQ(currentCategory(), "Fruits");
    EXPECT_EQ(data->tproduits.RecordCount(), 1);
    EXPECT_EQ(data->tproduitsProduits->AsString(), "Pommes");

    // Up and Down with the list closed walk the categories.
    key(Qt::Key_Down);
    EXPECT_EQ(chooser->text(), "Fromages");
    EXPECT_EQ(currentCategory(), "Fromages");
    EXPECT_EQ(data->tproduits.RecordCount(), 0);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(chooser->text(), "Boissons");
    key(Qt::Key_Up);   // already the first
    EXPECT_EQ(chooser->text(), "Boissons");
}

TEST_F(DBLookupTest, AClickInTheOpenedListChooses)
{
    show(chooser);
    chooser->showPopup();
    QAbstractItemView* list = chooser->view();
    ASSERT_TRUE(list->isVisible());
    // The opened list ignores a release that comes too soon after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // visualRect answers in viewport coordinates, so the move and the click both go to the
    // viewport rather than to the list.
    const QRect item = list->visualRect(list->model()->index(3, 0));
    QTest::mouseMove(list->viewport(), item.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(chooser->text(), "L\u00e9gumes");
    EXPECT_EQ(currentCategory(), "L\u00e9gumes");
}

TEST_F(DBLookupTest, ChoosingADuplicateNameMovesToItsFirstRow)
{
    data->tcategories.Last();
    addCategory("Fruits");
    show(chooser);
    ASSERT_TRUE(chooser->chooseKey("Fruits"));
    // RecNo counts from 0, so 1 is the earlier of the two rows named Fruits.
    EXPECT_EQ(data->tcategories.RecNo(), 1);
    EXPECT_FALSE(chooser->chooseKey("Viandes"));
    EXPECT_EQ(chooser->text(), "Fruits");
}

TEST_F(DBLookupTest, IncrementalSearchGathersCharactersForTwoSeconds)
{
    show(chooser);
    struct Step {
        std::int64_t wait;
        const char* typed;
        const char* search;
        const char* chosen;
    };
    // Each wait counts from the previous key, not from the first: f, R, o and m come at 0, 500,
    // 1000 and 2999 ms and still form one search. The typed case is kept in the search text
    // although matching ignores it, for É as well. The space in the last step rules out Fruits and
    // leaves fruits secs.
    const Step steps[] = {
        {0, "f", "f", "Fruits"},          // first match in table order, any case
        {500, "R", "fR", "Fruits"},
        {500, "o", "fRo", "Fromages"},
        {1999, "m", "fRom", "Fromages"},  // still within the two seconds
        {10, "z", "fRom", "Fromages"},    // matches nothing: dropped
        {2001, "l", "l", "L\u00e9gumes"}, // after two seconds a new search
        {0, "\u00c9", "l\u00c9", "L\u00e9gumes"},
        {2001, "fruits ", "fruits ", "fruits secs"},
    };
    for (const Step& step : steps) {
        now += step.wait;
        type(QString::fromUtf8(step.typed));
        EXPECT_EQ(chooser->searchText(), QString::fromUtf8(step.search)) << step.typed;
        EXPECT_EQ(chooser->text(), QString::fromUtf8(step.chosen)) << step.typed;
        EXPECT_EQ(currentCategory(), step.chosen) << step.typed;
    }
}

TEST_F(DBLookupTest, TheSearchTextStopsAtThirtyTwoCharacters)
{
    const std::string name(30, 'a');
    addCategory(name);
    show(chooser);
    // All forty characters arrive at one clock reading, so no pause starts a new search; the 31st
    // would make a text that no category begins with and is dropped, as are the rest.
    type(QString(40, 'a'));
    EXPECT_EQ(chooser->searchText().size(), 30);   // longer texts match no category of 30
    EXPECT_LE(chooser->searchText().size(), TDBLookupComboBox::searchMaxLength);
    EXPECT_EQ(chooser->text().toStdString(), name);
}

TEST_F(DBLookupTest, TheTextChangesOnlyByAChoiceAndClearsAtTheTablesStart)
{
    show(chooser);
    ASSERT_TRUE(chooser->chooseKey("L\u00e9gumes"));

    // Moves and changes away from the first row leave the text alone.
    data->tcategories.MoveBy(-1);
    data->tcategories.Edit();
    data->tcategoriesCategories->setAsString("Fromage blanc");
    data->tcategories.Post();
    EXPECT_EQ(chooser->text(), "L\u00e9gumes");
    EXPECT_EQ(currentCategory(), "Fromage blanc");

    // A move to the start clears it and forgets the choice.
    data->tcategories.First();
    EXPECT_EQ(chooser->text(), "");
    EXPECT_FALSE(chooser->hasChoice());

    // So does a change reported while the cursor stands there, even on the
    // row just chosen.
    ASSERT_TRUE(chooser->chooseKey("Boissons"));
    EXPECT_EQ(chooser->text(), "Boissons");
    data->tcategories.Edit();
    data->tcategoriesCategories->setAsString("Eaux");
    EXPECT_EQ(chooser->text(), "");
    data->tcategories.Cancel();
}

TEST_F(DBLookupTest, ReopeningTheTableReturnsToTheChosenCategory)
{
    show(chooser);
    ASSERT_TRUE(chooser->chooseKey("Fromages"));
    data->tcategories.setActive(false);
    EXPECT_EQ(chooser->text(), "Fromages");
    data->tcategories.setActive(true);
    EXPECT_EQ(chooser->text(), "Fromages");
    EXPECT_EQ(currentCategory(), "Fromages");

    // Renamed meanwhile: the reopened table has no such category any more.
    data->tcategories.Edit();
    // The choice is remembered by its name, not by its row. Row 2 now holds Laitages, so reopening
    // looks for Fromages in vain, clears the text and leaves the cursor on row 0.
    data->tcategoriesCategories->setAsString("Laitages");
    data->tcategories.Post();
    EXPECT_EQ(chooser->text(), "Fromages");
    data->tcategories.setActive(false);
    data->tcategories.setActive(true);
    EXPECT_EQ(chooser->text(), "");
    EXPECT_FALSE(chooser->hasChoice());
    EXPECT_EQ(data->tcategories.RecNo(), 0);
}

TEST_F(DBLookupTest, ReopeningKeepsAChoiceWhereverItStandsAndForgetsADeletedOne)
{
    show(chooser);
    struct Case {
        const char* chosen;
        bool deletedMeanwhile;
        const char* shown;
        int row;
        int products;
    };
    // The deleting case must stay last: the table keeps the deletion, so a later case would find
    // Fruits missing and fruits secs at row 3. Boissons checks that reopening onto row 0 is not
    // taken for a move to the start, which would clear the text.
    const Case cases[] = {
        {"Boissons", false, "Boissons", 0, 0},
        {"Fruits", false, "Fruits", 1, 1},
        {"fruits secs", false, "fruits secs", 4, 0},
        {"Fruits", true, "", 0, 0},   // the first row is then Boissons
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        ASSERT_TRUE(chooser->chooseKey(c.chosen));
        if (c.deletedMeanwhile)
            data->tcategories.Delete();
        EXPECT_EQ(chooser->text(), c.chosen);
        data->tcategories.setActive(false);
        data->tcategories.setActive(true);
        EXPECT_EQ(chooser->text(), c.shown);
        EXPECT_EQ(chooser->hasChoice(), !c.deletedMeanwhile);
        EXPECT_EQ(data->tcategories.RecNo(), c.row);
        EXPECT_EQ(data->tproduits.RecordCount(), c.products);
    }

    // Afterwards a move to the start clears the text as before.
    ASSERT_TRUE(chooser->chooseKey("Boissons"));
    data->tcategories.setActive(false);
    data->tcategories.setActive(true);
    EXPECT_EQ(chooser->text(), "Boissons");
    // The cursor is already on row 0, but an explicit First still counts as a move to the start.
    data->tcategories.First();
    EXPECT_EQ(chooser->text(), "");
}

TEST_F(DBLookupTest, TheOpenedListsRowsAreTallEnoughForAccentedNames)
{
    addCategory("Cr\u00e8merie");
    addCategory("\u00c9picerie");
    // The program's font, as start-up sets it for the whole application.
    const auto restoreFont = qScopeGuard([oldFont = QApplication::font()] { QApplication::setFont(oldFont); });
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    QApplication::setFont(font);
    show(chooser);
    chooser->showPopup();
    const QAbstractItemView* list = chooser->view();
    ASSERT_TRUE(list->isVisible());
    const QFontMetrics metrics(list->font());
    EXPECT_EQ(list->font().pixelSize(), 15);
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex item = list->model()->index(row, 0);
        const QString text = item.data().toString();
        const QRect cell = list->visualRect(item);
        // The line is centred in its row: the row holds its ink, accents included.
        const int baseline = (cell.height() - metrics.height()) / 2 + metrics.ascent();
        // tightBoundingRect measures from the baseline, with negative values above it, so the
        // shift gives cell coordinates. For a cell of 20, a font height of 18 and an ascent of 14
        // the baseline is 1 + 14 = 15; ink from -14 then begins at 1, while ink from -16 would
        // begin at -1 and fail.
        const QRect ink = metrics.tightBoundingRect(text).translated(0, baseline);
        EXPECT_GE(ink.top(), 0) << text.toStdString();
        EXPECT_LT(ink.bottom(), cell.height()) << text.toStdString();
    }
}

TEST_F(DBLookupTest, ChoosingPostsAChangedProductFirst)
{
    show(chooser);
    ASSERT_TRUE(chooser->chooseKey("Fruits"));
    data->tproduits.Edit();
    data->tproduitsPrix->setAsString("2,5");
    // The product is still being edited here. Leaving Fruits takes it out of the products shown,
    // so the price survives the way back only if it was posted before the move.
    ASSERT_TRUE(chooser->chooseKey("Boissons"));
    ASSERT_TRUE(chooser->chooseKey("Fruits"));
    EXPECT_EQ(data->tproduitsPrix->AsString(), "2,5");
    EXPECT_TRUE(errors.empty());
}

} // namespace
