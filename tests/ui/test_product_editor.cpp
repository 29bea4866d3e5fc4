// The product editor driven as the user drives it: the category chooser, the
// two edit boxes and the grid, its buttons, and what reaches Produits.xml.
#include "editor_test_support.h"

#include "DBLookupComboBox.h"
#include "Usaisieproduits.h"

#include <QPushButton>

#include <algorithm>
#include <initializer_list>

using namespace filbrac::ui;

using filbrac::data::DataSetState;
using filbrac::widgets::MsgButton;
using Names = std::vector<std::string>;

namespace {

// Each test drives a real window against a data folder on disk, and the helpers split what it sees
// in two: shown() reads the records the current category lets through in memory, inFile() and
// categoriesInFile() read back what was written. Most tests compare both sides, because posting
// and writing are separate steps here.
class ProductEditor : public EditorTest<Tfrmsaisieproduits> {
protected:
    filbrac::data::TClientDataSet& products() { return store->tproduits; }
    Names shown() { return columnOf(products(), "Produits"); }
    Names inFile() { return fileColumn("Produits.xml", "Produits"); }
    Names categoriesInFile() { return fileColumn("Produits.xml", "Categories"); }
    std::string currentCategory() const { return store->tcategoriesCategories->AsString(); }
    void SetUp() override
    {
        EditorTest::SetUp();
        // Replaces the chooser's clock with the fixture's own counter, so a pause between
        // keystrokes is a matter of adding to now and no test has to wait. It needs the window, so
        // it comes after the base set-up.
        window->DBLookupComboBox1->setSearchClock([this] { return now; });
    }
    // Chooses a category the way a user does: the chooser focused, the
    // category's first letter typed after a pause.
    void choose(const QString& category)
    {
        // One millisecond past the reset interval makes the next letter start a new search.
        // Without it, "B" for Boissons followed at once by "F" for Fruits could be taken as the
        // single search "BF".
        now += filbrac::widgets::TDBLookupComboBox::searchResetMs + 1;
        window->DBLookupComboBox1->setFocus();
        QTest::keyClicks(focused(), category.left(1));
        // A failed assertion in a helper returns from the helper only; the test that called
        // choose() goes on with the wrong category.
        ASSERT_EQ(window->DBLookupComboBox1->text(), category);
    }

    // Time in milliseconds as the chooser sees it. It moves only in choose(), and the lambda set
    // in SetUp() reads it anew at each call.
    std::int64_t now = 0;
};

// The product names in the file before any test changes it, for tests that expect nothing to have
// been written.
const Names fixtureProducts{"Bananes", "Eau", "Pommes"};

TEST_F(ProductEditor, OpensOnTheCurrentCategoryWithThePriceBoxFocused)
{
    EXPECT_EQ(focused(), window->DBEdit1);
    EXPECT_EQ(window->DBEdit1->text(), QStringLiteral("0,50"));   // the edit text while focused
    EXPECT_EQ(window->DBEdit2->text(), QStringLiteral("Eau"));
    // The chooser starts blank although a category is already current, so its text says nothing
    // about which products are shown until the user picks one.
    EXPECT_EQ(window->DBLookupComboBox1->text(), QString());
    EXPECT_EQ(window->DBGrid1->model()->rowCount(), 1);

    // Taking the focus away makes the price box swap its edit text for the field's display text.
    // The last expectation proves that the two forms really differ, so that the one before it
    // cannot pass on an unchanged box.
    window->DBEdit2->setFocus();
    EXPECT_EQ(window->DBEdit1->text().toStdString(), store->tproduitsPrix->DisplayText());
    EXPECT_NE(window->DBEdit1->text(), QStringLiteral("0,50"));
}

TEST_F(ProductEditor, ChoosingACategoryShowsItsProducts)
{
    choose(QStringLiteral("Fruits"));
    EXPECT_EQ(currentCategory(), "Fruits");
    // The filter follows the category and the first matching record becomes current, which is why
    // the name box below shows Bananes.
    EXPECT_EQ(shown(), (Names{"Bananes", "Pommes"}));
    EXPECT_EQ(window->DBEdit2->text(), QStringLiteral("Bananes"));
}

TEST_F(ProductEditor, PostedProductIsInMemoryUntilQuitWritesIt)
{
    choose(QStringLiteral("Fruits"));
    const QByteArray before = fileBytes("Produits.xml");
    click(window->Button2);
    EXPECT_EQ(products().State(), DataSetState::dsInsert);
    // The category is filled in as the insertion starts, before anything is typed.
    EXPECT_EQ(store->tproduitsCategories->AsString(), "Fruits");
    retype(window->DBEdit2, QStringLiteral("Poires"));
    retype(window->DBEdit1, QStringLiteral("3,2"));
    click(window->Button3);
    // The message after << is evaluated only when the expectation fails, that is, when errors has
    // a first element to show.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(products().State(), DataSetState::dsBrowse);
    // In memory the new record comes after the existing ones, while the names read from the file
    // below are in alphabetical order.
    EXPECT_EQ(shown(), (Names{"Bananes", "Pommes", "Poires"}));
    EXPECT_EQ(fileBytes("Produits.xml"), before);

    click(window->Button1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(inFile(), (Names{"Bananes", "Eau", "Poires", "Pommes"}));
    // These values stand in ascending order of their own and do not line up with the names above:
    // Eau is second among the names, but its 0,50 is first here.
    EXPECT_EQ(fileColumn("Produits.xml", "Prix"), (Names{"0,50 \u20ac", "1,99 \u20ac", "2,50 \u20ac", "3,20 \u20ac"}));
}

TEST_F(ProductEditor, NewProductTakesTheCurrentCategoryNotTheChoosersText)
{
    choose(QStringLiteral("Fruits"));
    // Moving the dataset directly leaves the chooser's text behind. The two assertions below make
    // sure that they disagree, since otherwise the test could not tell which one the new product
    // follows.
    store->tcategories.Next();   // moved elsewhere, as the main window's chooser would
    ASSERT_EQ(currentCategory(), "L\u00e9gumes");
    ASSERT_EQ(window->DBLookupComboBox1->text(), QStringLiteral("Fruits"));
    click(window->Button2);
    retype(window->DBEdit2, QStringLiteral("Poireaux"));
    click(window->Button3);
    EXPECT_EQ(store->tproduitsCategories->AsString(), "L\u00e9gumes");
    // The fixture has no product in this category, so the new one stands alone.
    EXPECT_EQ(shown(), Names{"Poireaux"});
}

TEST_F(ProductEditor, PriceBoxRefusesAllButNumberCharacters)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The filter judges characters one by one and not the number they form: digits, signs, the
    // comma and the exponent letter stay wherever they are typed. So "-+3e2x" loses only its x,
    // and whether the rest is a number is settled when the box is left.
    const Case cases[] = {
        {"1a2b,5", "12,5"},
        {"1.5", "15"},         // "." is not the decimal separator here
        {"2E1", "2E1"},
        {"-+3e2x", "-+3e2"},
        {"\u20ac 4", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        retype(window->DBEdit1, QString::fromUtf8(c.typed));
        EXPECT_EQ(window->DBEdit1->text(), QString::fromUtf8(c.kept));
    }
    click(window->Button5);
}

TEST_F(ProductEditor, PriceThatIsNoNumberKeepsTheFocusWhenLeft)
{
    // Two signs pass the character filter but do not convert, so the text gets as far as the check
    // made on leaving the box.
    retype(window->DBEdit1, QStringLiteral("--5"));
    key(Qt::Key_Tab);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral(
                          "'--5' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix'")});
    EXPECT_EQ(focused(), window->DBEdit1);
    // The refused text stays in the box fully selected, so the next keystroke replaces it, and the
    // record stays in edit state.
    EXPECT_EQ(window->DBEdit1->selectedText(), QStringLiteral("--5"));
    EXPECT_EQ(products().State(), DataSetState::dsEdit);

    retype(window->DBEdit1, QStringLiteral("2E1"));
    key(Qt::Key_Tab);
    // Still the one error from before: 2E1 is accepted and stored as 20.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(store->tproduitsPrix->AsFloat(), 20.0);
    EXPECT_EQ(window->DBEdit1->text().toStdString(), store->tproduitsPrix->DisplayText());
}

// "Quitter" clicked with a price that is no number: the price box keeps the
// focus, and the click that tried to leave it neither runs nor leaves the
// button drawn pressed.
TEST_F(ProductEditor, QuitClickedWithAPriceThatIsNoNumberIsDropped)
{
    const QByteArray before = fileBytes("Produits.xml");
    retype(window->DBEdit1, QStringLiteral("--5"));
    // The press alone tries to take the focus, which sets off the price check. The release is sent
    // separately, after the error has been shown, and must not complete a click.
    QTest::mousePress(window->Button1, Qt::LeftButton);
    QTest::mouseRelease(window->Button1, Qt::LeftButton);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(window->Button1->isDown());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(focused(), window->DBEdit1);
    EXPECT_EQ(fileBytes("Produits.xml"), before);
}

TEST_F(ProductEditor, NameBoxTakesFiftyCharacters)
{
    // One character over the limit, so the test fails if the limit moves either way.
    retype(window->DBEdit2, QString(51, u'y'));
    EXPECT_EQ(window->DBEdit2->text(), QString(50, u'y'));
}

TEST_F(ProductEditor, ChoosingACategoryEndsThePendingChange)
{
    struct Case {
        const char* name;
        bool typed;
        const char* afterwards;
        DataSetState left;
    };
    // The order matters, because the rounds share one window: the second renames Eau for good, so
    // the round that expects the old name has to come first.
    const Case cases[] = {
        {"untouched edit dropped", false, "Eau", DataSetState::dsBrowse},
        {"typed name posted", true, "Eau gazeuse", DataSetState::dsBrowse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(QStringLiteral("Boissons"));
        click(window->Button4);
        ASSERT_EQ(products().State(), DataSetState::dsEdit);
        if (c.typed)
            retype(window->DBEdit2, QStringLiteral("Eau gazeuse"));
        // Changing category ends the edit in both rounds, but only a record with typed changes is
        // posted. Coming back to Boissons below shows which name was kept.
        choose(QStringLiteral("Fruits"));
        EXPECT_EQ(products().State(), c.left);
        EXPECT_EQ(shown(), (Names{"Bananes", "Pommes"}));
        EXPECT_EQ(window->DBEdit2->text(), QStringLiteral("Bananes"));
        choose(QStringLiteral("Boissons"));
        EXPECT_EQ(shown(), Names{c.afterwards});
    }
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST_F(ProductEditor, ChangingTheCategoryCellMovesTheProductOutOfTheGrid)
{
    choose(QStringLiteral("Fruits"));
    // Row 1, column 0: the category cell of Pommes. The assertion below confirms the row before
    // its category is overwritten.
    clickCell(window->DBGrid1, 1, 0);
    ASSERT_EQ(store->tproduitsProduits->AsString(), "Pommes");
    type(QStringLiteral("Boissons"));
    key(Qt::Key_Up);   // leaving the row posts it
    EXPECT_EQ(products().State(), DataSetState::dsBrowse);
    EXPECT_EQ(shown(), Names{"Bananes"});

    // A name that matches no category hides the product from every category.
    clickCell(window->DBGrid1, 0, 0);
    type(QStringLiteral("Inconnu"));
    click(window->Button3);
    EXPECT_EQ(products().State(), DataSetState::dsBrowse);
    EXPECT_EQ(shown(), Names{});
    // Every category is visited to show that Pommes has joined Eau and that Bananes turns up
    // nowhere.
    for (const char* category : {"Boissons", "Fruits", "L\u00e9gumes"}) {
        choose(QString::fromUtf8(category));
        EXPECT_EQ(shown(), (std::string(category) == "Boissons" ? Names{"Eau", "Pommes"} : Names{}));
    }

    click(window->Button1);
    Names categories = categoriesInFile();
    std::sort(categories.begin(), categories.end());
    // All three products reach the file, including Bananes, which no category shows any more: the
    // filter limits what is seen, not what is written.
    EXPECT_EQ(categories, (Names{"Boissons", "Boissons", "Inconnu"}));
}

TEST_F(ProductEditor, DeleteAsksAndAnyOtherAnswerDropsThePendingChange)
{
    struct Case {
        MsgButton answer;
        Names after;
    };
    const Case cases[] = {
        {MsgButton::No, {"Bananes", "Pommes"}},
        {MsgButton::Yes, {"Pommes"}},
    };
    choose(QStringLiteral("Fruits"));
    const QByteArray before = fileBytes("Produits.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        questions.clear();
        // Set before the click, because the question is asked and answered while the click is
        // being handled.
        answer = c.answer;
        // Leaves an unposted name behind, so both answers have a change to drop. After No, Bananes
        // must be back under its old name; after Yes, the record itself is gone.
        retype(window->DBEdit2, QStringLiteral("Kiwis"));
        click(window->Button6);
        EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Confirmer|Voluez-vous vraiment suppimer ce produit ?")});
        EXPECT_EQ(products().State(), DataSetState::dsBrowse);
        EXPECT_EQ(shown(), c.after);
    }
    EXPECT_EQ(fileBytes("Produits.xml"), before);

    choose(QStringLiteral("L\u00e9gumes"));   // no products
    click(window->Button6);
    // The only error of the whole test, so the deletions above raised none.
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("tproduits: Impossible d'effectuer cette op\u00e9ration sur "
                                                          "un ensemble de donn\u00e9es vide.")});
}

TEST_F(ProductEditor, GridDeletesWithItsOwnQuestion)
{
    struct Case {
        MsgButton answer;
        Names after;
    };
    const Case cases[] = {
        {MsgButton::Cancel, {"Bananes", "Pommes"}},
        {MsgButton::Ok, {"Pommes"}},
    };
    choose(QStringLiteral("Fruits"));
    for (const Case& c : cases) {
        questions.clear();
        answer = c.answer;
        // Ctrl+Delete in the grid takes a different path from Button6: another question, answered
        // with Ok or Cancel instead of Yes or No.
        clickCell(window->DBGrid1, 0, 1);
        key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Confirmer|Supprimer l'enregistrement ?")});
        EXPECT_EQ(shown(), c.after);
    }
    // The deletion has happened in memory only; the file still lists all three.
    EXPECT_EQ(inFile(), fixtureProducts);
}

TEST_F(ProductEditor, SaveWhileBrowsingReportsNotEditing)
{
    click(window->Button3);
    EXPECT_EQ(errors, std::vector<QString>{
                          QStringLiteral("tproduits: L'ensemble de donn\u00e9es n'est pas en mode Edition ou Insertion.")});
}

TEST_F(ProductEditor, QuitWritesEveryCategorysChangesIncludingUnpostedTyping)
{
    choose(QStringLiteral("Fruits"));
    // No answer is set here, so the test relies on the fixture's initial answer confirming the
    // deletion.
    click(window->Button6);                        // Bananes deleted
    choose(QStringLiteral("Boissons"));
    window->DBEdit1->setFocus();
    window->DBEdit1->selectAll();
    type(QStringLiteral("0,75"));                  // Eau's price, still being typed
    ASSERT_EQ(focused(), window->DBEdit1);
    // QPushButton's click() emits the signal without moving the focus, unlike a mouse click. The
    // price box therefore never gets its focus-out, and quitting has to collect the typed 0,75 by
    // itself.
    window->Button1->click();                      // pressed with the keyboard's focus left alone
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(products().State(), DataSetState::dsBrowse);
    EXPECT_EQ(inFile(), (Names{"Eau", "Pommes"}));
    EXPECT_EQ(fileColumn("Produits.xml", "Prix"), (Names{"0,75 \u20ac", "2,50 \u20ac"}));
}

// Answered "&Non", the question after a failed "Quitter" keeps the window.
TEST_F(ProductEditor, RefusedWriteKeepsTheFileAndTheWindow)
{
    answer = MsgButton::No;
    const QByteArray before = fileBytes("Produits.xml");
    makeReadOnly("Produits.xml");
    retype(window->DBEdit2, QStringLiteral("Eau plate"));
    click(window->Button1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Impossible de cr\u00e9er le fichier \"") + dataFile("Produits.xml")))
        << errors[0].toStdString();
    EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Confirmer|") + Tfrmsaisieproduits::closeUnwrittenQuestion()});
    EXPECT_TRUE(window->isVisible());
    // The rename was posted before the write was tried: nothing is being edited any more, yet the
    // change still counts as unwritten.
    EXPECT_EQ(products().State(), DataSetState::dsBrowse);
    EXPECT_TRUE(products().HasUnwrittenChanges());
    EXPECT_EQ(fileBytes("Produits.xml"), before);
}

// Return presses a button only while that button has the focus (each
// window's buttons are tried in test_window_reading).
TEST_F(ProductEditor, EscPressesNoButtonNorDoesEnterInAnEditBox)
{
    for (QWidget* box : std::initializer_list<QWidget*>{window->DBEdit1, window->DBEdit2}) {
        box->setFocus();
        key(Qt::Key_Return);
        key(Qt::Key_Enter, Qt::KeypadModifier);
    }
    for (QPushButton* b : {window->Button1, window->Button2, window->Button6}) {
        b->setFocus();
        key(Qt::Key_Escape);
    }
    // Each expectation catches one button: Button6 would ask a question, Button1 would close the
    // window and Button2 would leave the dataset inserting.
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(products().State(), DataSetState::dsBrowse);
}

} // namespace
