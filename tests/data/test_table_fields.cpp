// Field values: text storage, number texts, display and edit texts, and
// the calculated line total.
#include "Errors.h"
#include "FieldLayout.h"
#include "table_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// Runs on a single pending row of store.tcourses: the row opened in SetUp stays in insert state,
// so fields can be assigned and read back without a Post. Values are stored in one form and shown
// in others, and the tests compare these forms.
class Fields : public ::testing::Test, protected DataStoreFixture {
protected:
    // Assigning a field of a browsing table raises an error, so a new row has to be open before
    // each test body.
    void SetUp() override { store.tcourses.Append(); }
};

TEST_F(Fields, TextIsStoredCutAndTrimmedInTheAnsiCodePage)
{
    struct Case {
        std::string typed;
        std::string stored; // Windows-1252 bytes
    };
    // The text is first cut to the field's 30 characters, then trailing spaces go, while leading
    // ones stay. In the last case the cut leaves 29 letters and one space, and the trim then
    // removes that space; trimming first would keep it. The length 7 is given so that the string
    // really contains the zero byte, at which storage stops.
    const std::vector<Case> cases = {
        {std::string(35, 'a'), std::string(30, 'a')},
        {"Fruits  ", "Fruits"},
        {"  Fruits", "  Fruits"},
        {"", ""},
        {std::string("Pain\0Co", 7), "Pain"},
        {"L\u00e9gumes", "L\xe9gumes"},
        {"\u20ac", "\x80"},
        {"\u4e2d", "?"},
        {std::string(29, 'a') + "  b", std::string(29, 'a')},
    };
    TField& f = *store.tcoursesCategories;
    for (const Case& c : cases) {
        f.setAsString(c.typed);
        EXPECT_EQ(f.value(), Value(c.stored)) << c.typed;
    }
    EXPECT_FALSE(f.IsNull()); // the empty text is a value
    // Null and the empty text both read as "", so IsNull is the way to tell them apart.
    f.Clear();
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), "");
}

TEST_F(Fields, NumbersReadAndWriteWithTheLocaleSeparator)
{
    TField& qte = *store.tcoursesQte;
    // Spaces around the number, a sign, an exponent and a missing digit on one side of the comma
    // are accepted.
    const std::vector<std::pair<std::string, double>> accepted = {
        {"1,5", 1.5}, {"  -2,25E1 ", -22.5}, {"+3", 3}, {",5", 0.5}, {"7,", 7}, {"1e3", 1000},
    };
    for (const auto& [typed, expected] : accepted) {
        qte.setAsString(typed);
        EXPECT_DOUBLE_EQ(qte.AsFloat(), expected) << typed;
    }
    // The value 4 is set again before each bad text, so a parse that cleared or half-changed the
    // field would show. A lone space is an error, while the empty text below means null.
    for (const char* typed : {"1.5", "abc", " ", "1,5,5", "E5", "1 000"}) {
        qte.setAsFloat(4);
        EXPECT_THROW(qte.setAsString(typed), DatabaseError) << typed;
        EXPECT_DOUBLE_EQ(qte.AsFloat(), 4) << typed;
    }
    qte.setAsString("");
    EXPECT_TRUE(qte.IsNull());
    // A null number reads as zero in both forms, so calculations need no check for null.
    EXPECT_EQ(qte.AsFloat(), 0.0);
    EXPECT_EQ(qte.AsCurrency(), 0);

    // Small numbers switch to an exponent between 0.0001 and 0.00001. The exponent has no plus
    // sign and no padding zeros.
    const std::vector<std::pair<double, std::string>> written = {
        {2, "2"}, {1.5, "1,5"}, {0.0001, "0,0001"}, {0.00001, "1E-5"}, {1.5e20, "1,5E20"},
    };
    for (const auto& [v, text] : written) {
        qte.setAsFloat(v);
        EXPECT_EQ(qte.AsString(), text);
    }
}

TEST_F(Fields, DisplayAndEditTextsByKind)
{
    store.tcoursesPrix->setAsFloat(12.5);
    store.tcoursesQte->setAsFloat(1.5);
    // The same 12.5 in three forms: with two decimals and the currency sign for display, without
    // the sign for editing, and as the shortest number text from AsString. The quantity has no
    // fixed decimals. The total is 12.5 x 1.5 = 18.75.
    EXPECT_EQ(store.tcoursesPrix->DisplayText(), "12,50 \u20ac");
    EXPECT_EQ(store.tcoursesPrix->EditText(), "12,50");
    EXPECT_EQ(store.tcoursesPrix->AsString(), "12,5");
    EXPECT_EQ(store.tcoursesQte->DisplayText(), "1,5");
    EXPECT_EQ(store.tcoursesQte->EditText(), "1,5");
    EXPECT_EQ(store.tcoursesPrix_Total->DisplayText(), "18,75 \u20ac");
    EXPECT_EQ(store.tcoursesProduits->DisplayText(), "");
    // displayText formats a value passed in, here stored Windows-1252 bytes turned into UTF-8,
    // while DisplayText takes the current row's value.
    EXPECT_EQ(store.tcoursesProduits->displayText(Value{std::string("Cr\xe8me")}), "Cr\u00e8me");

    EXPECT_EQ(store.tcoursesPrix->DefaultAlignment(), Alignment::Right);
    EXPECT_EQ(store.tcoursesProduits->DefaultAlignment(), Alignment::Left);
    // Filters single typed characters, so E and signs pass wherever they stand; setAsString still
    // judges the whole text.
    for (char32_t c : {U'0', U'9', U'+', U'-', U'E', U'e', U','})
        EXPECT_TRUE(store.tcoursesQte->isValidChar(c)) << static_cast<int>(c);
    for (char32_t c : {U'.', U'a', U' ', U'\u20ac'})
        EXPECT_FALSE(store.tcoursesQte->isValidChar(c)) << static_cast<int>(c);
    EXPECT_TRUE(store.tcoursesProduits->isValidChar(U'\u00e9'));
}

// A price past the currency amount's range is still shown as money; only
// reading it as an amount fails, with the number error rather than a clamped figure.
TEST_F(Fields, CurrencyTextsOfAnyPriceAndTheNumberErrorWhereNoAmountExists)
{
    // The narrow no-break space groups thousands in the display text; the edit text has no
    // grouping.
    const std::string nnbsp = "\u202f";
    struct Case {
        const char* typed;
        std::string display;
        std::string edit;
        const char* qte;
        const char* totalText;   // in the error, or nullptr when the amount exists
    };
    // An amount is a 64-bit count of ten-thousandths. 9E14 x 1 gives 9E18, just below the limit of
    // about 9.22E18, while doubling it to 1.8E15 would need 1.8E19. The last product exceeds the
    // range of a double and becomes INF. The texts for 1E300 are padded with zeros and do not show
    // the double's exact digits.
    const std::vector<Case> cases = {
        {"1E20", "100" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000,00 \u20ac",
         "100000000000000000000,00", "1", "1E20"},
        {"-1E20", "-100" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000,00 \u20ac",
         "-100000000000000000000,00", "1", "-1E20"},
        {"9E14", "900" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000,00 \u20ac",
         "900000000000000,00", "1", nullptr},
        {"9E14", "900" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000" + nnbsp + "000,00 \u20ac",
         "900000000000000,00", "2", "1,8E15"},
        {"1E300", "1" + [&] { std::string s; for (int i = 0; i < 100; ++i) s += nnbsp + "000"; return s; }() + ",00 \u20ac",
         "1" + std::string(300, '0') + ",00", "1E10", "INF"},
    };
    TField& prix = *store.tcoursesPrix;
    TField& total = *store.tcoursesPrix_Total;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " x " + c.qte);
        prix.setAsString(c.typed);
        store.tcoursesQte->setAsString(c.qte);
        EXPECT_EQ(prix.DisplayText(), c.display);
        EXPECT_EQ(prix.EditText(), c.edit);
        EXPECT_EQ(prix.valueFromText(prix.EditText()), prix.value());   // the edit text reads back
        if (!c.totalText) {
            EXPECT_EQ(total.AsCurrency(), std::int64_t(9'000'000'000'000'000'000));
            continue;
        }
        try {
            total.AsCurrency();
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL
            // would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + c.totalText
                                                 + "' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix_Total'");
        }
    }
}

TEST_F(Fields, LineTotalIsTheDoubleProductNeverNull)
{
    TField& total = *store.tcoursesPrix_Total;
    // Price and quantity are both null on the new row, yet the total is a real 0.
    EXPECT_FALSE(total.IsNull());
    EXPECT_EQ(total.AsFloat(), 0.0);

    struct Case {
        const char* prix;
        const char* qte;
        double total;
        std::int64_t amount;
    };
    // Compared exactly, since the total is the plain double product: 0.1 x 3 keeps its last-digit
    // error. Rounding comes with the amount: 0.99 x 0.333 = 0.32967 makes 3296.7 ten-thousandths,
    // so 3297. An empty quantity counts as 0.
    const std::vector<Case> cases = {
        {"0,1", "3", 0.30000000000000004, 3000},
        {"2,1", "1,5", 2.1 * 1.5, 31500},
        {"0,99", "0,333", 0.99 * 0.333, 3297},
        {"2,5", "", 0.0, 0},
    };
    for (const Case& c : cases) {
        store.tcoursesPrix->setAsString(c.prix);
        store.tcoursesQte->setAsString(c.qte); // recomputed on each assignment
        EXPECT_EQ(total.AsFloat(), c.total) << c.prix << " x " << c.qte;
        EXPECT_EQ(total.AsCurrency(), c.amount) << c.prix << " x " << c.qte;
    }

    // The price is still 2,5 from the last case, hence 7.5.
    store.tcoursesQte->setAsString("3");
    store.tcourses.Post();
    EXPECT_EQ(total.AsFloat(), 7.5);           // the current row, read back
    EXPECT_EQ(store.tcourses.packet().fields.size(), 4u); // never stored
    EXPECT_EQ(slotRows(store.tcourses)[0].size(), 4u);
}

// The main window copies a product into a new list line by position: the
// products' fields must be the list's first ones, by name and in order.
TEST(FieldLayout, ACopyByPositionNeedsTheSameLeadingFields)
{
    PinnedSettings settings;
    // DataModuleCreate is not called, so no folder is read: the check needs the field definitions
    // and no rows.
    Tdm store("/nowhere/");
    EXPECT_NO_THROW(requireLeadingFields(store.tproduits, store.tcourses));
    EXPECT_NO_THROW(requireLeadingFields(store.tcategories, store.tproduits));

    struct Case {
        std::vector<const char*> fields;
        std::string error;  // empty when the copy may go ahead
    };
    // Positions count from 0. Order matters, a name must match in full apart from letter case, and
    // the other table may not have more fields than the list: Remise would be a sixth, after the
    // calculated Prix_Total.
    const Case cases[] = {
        {{"Categories", "Produits"}, ""},
        {{"CATEGORIES", "produits", "Prix"}, ""},  // names as the table finds them
        {{"Categories", "Prix", "Produits"}, "tcourses: champ 'Prix' de tautre absent en position 1"},
        {{"Categories", "Produit"}, "tcourses: champ 'Produit' de tautre absent en position 1"},
        {{"Categories", "Produits", "Prix", "Qte", "Prix_Total", "Remise"},
         "tcourses: champ 'Remise' de tautre absent en position 5"},
    };
    for (const Case& c : cases) {
        TClientDataSet other("tautre");
        // Each field is made a text of 30, even Prix, so the accepted cases also show that types
        // are not compared.
        for (const char* name : c.fields)
            other.addField<TStringField>(name, 30);
        SCOPED_TRACE(c.error);
        if (c.error.empty()) {
            EXPECT_NO_THROW(requireLeadingFields(other, store.tcourses));
        } else {
            EXPECT_EQ(errorOf<Error>([&] { requireLeadingFields(other, store.tcourses); }), c.error);
        }
    }
    // The check has a direction: the list begins with the products' three fields, but the products
    // have nothing at position 3.
    EXPECT_EQ(errorOf<Error>([&] { requireLeadingFields(store.tcourses, store.tproduits); }),
              "tproduits: champ 'Qte' de tcourses absent en position 3");
}

} // namespace
