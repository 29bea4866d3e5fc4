// The data edit box: texts shown, typing starts the edit, leaving writes, errors keep the focus.
#include "widget_test_support.h"

#include "DBEdit.h"
#include "Errors.h"
#include "table_inspector.h"

#include <QClipboard>

using filbrac::data::DataSetState;
using filbrac::test::changeLog;
using filbrac::widgets::TDBEdit;

namespace {

// The tests follow one path: typing puts the table into insert or edit state, moving the focus to
// `other` writes the text into the field, and Post() stores the row. Each step is checked apart
// from the next.
class DBEditTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The fixture keeps a plain pointer and never deletes the box itself.
        edit = adopt(new TDBEdit);
    }
    void bind(filbrac::data::TDataSource& source, const char* field)
    {
        // The address of the source is handed over, so it has to be an object that outlives this
        // call, such as a member of `data`.
        edit->setDataSource(&source);
        edit->setDataField(field);
    }

    TDBEdit* edit = nullptr;
};

TEST_F(DBEditTest, TypingIntoAnEmptyTableInsertsAndLeavingWritesWithoutPosting)
{
    bind(data->dscategories, "Categories");
    show(edit);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(data->tcategories.State(), DataSetState::dsBrowse);
    type("Fruits");
    EXPECT_EQ(data->tcategories.State(), DataSetState::dsInsert);
    EXPECT_EQ(data->tcategoriesCategories->AsString(), "");   // not written yet
    other->setFocus();
    EXPECT_EQ(data->tcategoriesCategories->AsString(), "Fruits");
    EXPECT_EQ(data->tcategories.State(), DataSetState::dsInsert);
    // The new row is not counted until it is posted, though its field already holds the text.
    EXPECT_EQ(data->tcategories.RecordCount(), 0);
    data->tcategories.Post();
    EXPECT_EQ(edit->text(), "Fruits");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBEditTest, ATextFieldTakesAtMostItsSize)
{
    addCategory("Fruits");
    bind(data->dscategories, "Categories");
    show(edit);
    // Selected so that typing replaces "Fruits"; typed after it, just 24 of the x's would fit in
    // 30 characters.
    edit->selectAll();
    type(QString(31, 'x'));
    EXPECT_EQ(edit->text(), QString(30, 'x'));
    EXPECT_EQ(edit->maxLength(), 30);
    other->setFocus();
    EXPECT_EQ(data->tcategoriesCategories->AsString(), std::string(30, 'x'));
    // A row exists here, so typing edits it; in the empty table above the same typing started an
    // insert.
    EXPECT_EQ(data->tcategories.State(), DataSetState::dsEdit);
}

TEST_F(DBEditTest, ShowsTheDisplayTextAndEditsTheEditText)
{
    addCategory("Fruits");
    data->tproduits.Append();
    data->tproduitsPrix->setAsString("12,5");
    data->tproduits.Post();
    bind(data->dsproduits, "Prix");
    // Without the focus the box shows the display text. Once show() has given it the focus, it
    // shows the edit text, "12,50" for the 12,5 stored.
    EXPECT_EQ(edit->text().toStdString(), data->tproduitsPrix->DisplayText());
    show(edit);
    EXPECT_EQ(edit->text(), "12,50");
    other->setFocus();
    EXPECT_EQ(edit->text().toStdString(), data->tproduitsPrix->DisplayText());
    EXPECT_EQ(data->tproduits.State(), DataSetState::dsBrowse);   // focus alone starts nothing
}

TEST_F(DBEditTest, RefusedCharactersBeepAndStartNothing)
{
    addCategory("Fruits");
    bind(data->dsproduits, "Prix");
    show(edit);
    // The decimal separator is the comma, so the point is refused just as the letter is, and the
    // table stays in browse state.
    type("x.");
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(data->tproduits.State(), DataSetState::dsBrowse);
    type("-1,5e2");
    EXPECT_EQ(edit->text(), "-1,5e2");
    EXPECT_EQ(data->tproduits.State(), DataSetState::dsInsert);   // empty view: a new product
    // The new product has its category from the current row of the categories table before
    // anything is posted.
    EXPECT_EQ(data->tproduitsCategories->AsString(), "Fruits");
}

TEST_F(DBEditTest, ANumberErrorShowsTheErrorAndKeepsTheFocusWithTheTextSelected)
{
    addCategory("Fruits");
    bind(data->dsproduits, "Prix");
    show(edit);
    // Each character is allowed in a number, so typing lets them all in; the text as a whole is
    // refused when the box is left.
    type("1,2,3");
    other->setFocus();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "'1,2,3' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix'");
    EXPECT_EQ(focused(), edit);
    // With the whole text selected, the "2,5" typed further down replaces it without any clearing.
    EXPECT_EQ(edit->selectedText(), "1,2,3");
    EXPECT_TRUE(data->tproduitsPrix->IsNull());

    // Posting meets the same error; a corrected text goes in.
    EXPECT_THROW(data->tproduits.Post(), filbrac::data::DatabaseError);
    type("2,5");
    other->setFocus();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_DOUBLE_EQ(data->tproduitsPrix->AsFloat(), 2.5);
}

TEST_F(DBEditTest, APastedControlCharacterShowsTheFieldsErrorAndChangesNothing)
{
    addCategory("Fruits");
    bind(data->dscategories, "Categories");
    show(edit);
    edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("Agr\x01umes"));
    key(Qt::Key_V, Qt::ControlModifier);
    // Shows that the paste itself kept the control character, so the refusal that follows comes
    // from leaving the box.
    ASSERT_EQ(edit->text(), QStringLiteral("Agr\x01umes"));
    other->setFocus();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Le texte contient le caract\u00e8re de contr\u00f4le U+0001, qui n'est pas admis dans le champ "
                         "'Categories'");
    EXPECT_EQ(focused(), edit);
    EXPECT_EQ(data->tcategoriesCategories->AsString(), "Fruits");
}

TEST_F(DBEditTest, EscPutsTheFieldsValueBack)
{
    addCategory("Fruits");
    bind(data->dscategories, "Categories");
    show(edit);
    edit->selectAll();
    type("Agrumes");
    key(Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "Fruits");
    // Leaving after Esc must not bring the abandoned "Agrumes" back into the field.
    other->setFocus();
    EXPECT_EQ(data->tcategoriesCategories->AsString(), "Fruits");
}

TEST_F(DBEditTest, FollowsTheCurrentRowAndFocusControl)
{
    addCategory("Fruits");
    addCategory("L\u00e9gumes");
    bind(data->dscategories, "Categories");
    // The category added last is the current row, and the box shows it although it has not been
    // put on screen yet.
    EXPECT_EQ(edit->text(), "L\u00e9gumes");
    data->tcategories.First();
    EXPECT_EQ(edit->text(), "Fruits");
    data->tcategories.Insert();
    EXPECT_EQ(edit->text(), "");
    data->tcategories.Cancel();
    EXPECT_EQ(edit->text(), "Fruits");

    show(edit);
    other->setFocus();
    data->tcategoriesCategories->FocusControl();
    EXPECT_EQ(focused(), edit);

    // With the table closed the box is empty and drops what is typed, without an error.
    data->tcategories.setActive(false);
    EXPECT_EQ(edit->text(), "");
    type("x");
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(errors.empty());
}

// A price box holding a text the products table refuses stops any operation
// on the categories table before it changes either table.
struct CategoriesOperation {
    const char* name;
    // A plain function pointer, so the lambdas in the table below cannot capture anything; the
    // data store reaches them as the argument.
    void (*run)(filbrac::data::Tdm& data);
    // Null where the operation needs nothing beforehand.
    void (*prepare)(filbrac::data::Tdm& data) = nullptr;
};

// GoogleTest finds this by its name and the argument's type, and prints the operation's name in
// messages instead of the struct's raw bytes.
void PrintTo(const CategoriesOperation& operation, std::ostream* os) { *os << operation.name; }

class PriceBoxRefusesTest : public DBEditTest, public ::testing::WithParamInterface<CategoriesOperation> {};

TEST_P(PriceBoxRefusesTest, TheCategoriesOperationStopsBeforeChangingAnything)
{
    for (const char* name : {"Fruits", "L\u00e9gumes", "Viandes"})
        addCategory(name);
    // Back to "Fruits" before the products are added, since a new product takes the current
    // category.
    data->tcategories.First();
    for (const char* name : {"Poires", "Pommes"}) {
        data->tproduits.Append();
        data->tproduitsProduits->setAsString(name);
        data->tproduitsPrix->setAsString("2,5");
        data->tproduits.Post();
    }
    data->tproduits.First();
    // Runs before the bad text is typed: Rename needs the categories table in edit state already,
    // while the price box has nothing pending.
    if (GetParam().prepare)
        GetParam().prepare(*data);
    bind(data->dsproduits, "Prix");
    show(edit);
    edit->selectAll();
    // Both characters may occur in a number, but an exponent without digits is not one, so the box
    // holds a text that cannot be written.
    type("1e");
    ASSERT_EQ(data->tproduits.State(), DataSetState::dsEdit);

    const auto log = changeLog(data->tcategories).size();
    // Saved rather than assumed to be browse, because Rename starts from edit state.
    const auto categoriesState = data->tcategories.State();
    // A try block instead of EXPECT_THROW, so that the message can be compared too.
    try {
        GetParam().run(*data);
        ADD_FAILURE() << "no error";
    } catch (const filbrac::data::DatabaseError& e) {
        EXPECT_STREQ(e.what(), "'1e' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix'");
    }

    // Between them these checks cover what each operation would have changed: Close the active
    // flag, Delete the count, the moves the row number, Insert the state, Rename the text.
    EXPECT_TRUE(data->tcategories.Active());
    EXPECT_EQ(data->tcategories.State(), categoriesState);
    EXPECT_EQ(data->tcategories.RecordCount(), 3);
    EXPECT_EQ(data->tcategories.RecNo(), 0);
    EXPECT_EQ(data->tcategoriesCategories->AsString(), "Fruits");
    EXPECT_EQ(changeLog(data->tcategories).size(), log);

    // The product row is still being edited with its old price of 2.5, and the refused text is
    // still in the box to be mended.
    EXPECT_EQ(data->tproduits.State(), DataSetState::dsEdit);
    EXPECT_EQ(data->tproduits.RecordCount(), 2);
    EXPECT_EQ(data->tproduitsProduits->AsString(), "Poires");
    EXPECT_DOUBLE_EQ(data->tproduitsPrix->AsFloat(), 2.5);
    EXPECT_EQ(edit->text(), "1e");

    // Once the text is mended, the same operation goes through.
    edit->selectAll();
    type("3");
    GetParam().run(*data);
    // The pending product edit is over whichever operation ran.
    EXPECT_EQ(data->tproduits.State(), DataSetState::dsBrowse);
}

// The operations start on row 0 of three; row numbers count from 0, so setRecNo(2) goes to the
// last one.
const CategoriesOperation categoriesOperations[] = {
    {"Next", [](filbrac::data::Tdm& d) { d.tcategories.Next(); }},
    {"Last", [](filbrac::data::Tdm& d) { d.tcategories.Last(); }},
    {"MoveToARow", [](filbrac::data::Tdm& d) { d.tcategories.setRecNo(2); }},
    {"Delete", [](filbrac::data::Tdm& d) { d.tcategories.Delete(); }},
    {"Insert", [](filbrac::data::Tdm& d) { d.tcategories.Insert(); }},
    {"Rename", [](filbrac::data::Tdm& d) { d.tcategoriesCategories->setAsString("Agrumes"); },
     [](filbrac::data::Tdm& d) { d.tcategories.Edit(); }},
    {"Close", [](filbrac::data::Tdm& d) { d.tcategories.setActive(false); }},
};

// The names become part of the test names, as in /MoveToARow, so they may hold just letters,
// digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Categories, PriceBoxRefusesTest, ::testing::ValuesIn(categoriesOperations),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
