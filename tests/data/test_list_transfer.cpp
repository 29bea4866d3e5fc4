// The list's text form, its split into parts, and pasted lines read back as
// catalogue products.
#include "AnsiText.h"
#include "ListText.h"
#include "NumberText.h"
#include "PastedText.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

using namespace filbrac::data;

namespace {

// Checks the way a shopping list travels as text: written out, split into parts of limited size,
// and read back into list lines. The fixture fills a small catalogue of products, and the tests
// add list lines through the dataset or paste text that is matched against that catalogue. Pasted
// articles only point to catalogue rows, so the catalogue built by the last paste must stay alive
// until they have been checked or appended.
class ListTransferTest : public ::testing::Test, protected filbrac::test::DataStoreFixture {
protected:
    void SetUp() override
    {
        for (const char* category : {"Crèmerie", "Epicerie", "Fruits"})
            addCategory(category);
        addProduct("Crèmerie", "Crème fraîche", 1.85);
        addProduct("Crèmerie", "Œufs", 2.9);
        addProduct("Epicerie", "Pâtes", 1.2);
        addProduct("Epicerie", "Café moulu", 4.35);
        // A name that starts with a number, and "Lot — 2" below, which ends like a price, can each
        // be mistaken for a product with a quantity or a price around it.
        addProduct("Epicerie", "7 Up", 1.5);
        addProduct("Fruits", "Pommes", 2.5);
        addProduct("Fruits", "Bananes", 1.99);
        addProduct("Fruits", "Eau", 0.5);
        addProduct("Fruits", "Lot \u2014 2", 4);
    }

    void addLine(const std::string& product, std::optional<double> price, std::optional<double> quantity)
    {
        store.tcourses.Append();
        store.tcoursesProduits->setAsString(product);
        // A value that is not given is never set, so the field stays null, which differs from 0.
        // The category is not set either, so lines added here show none.
        if (price)
            store.tcoursesPrix->setAsFloat(*price);
        if (quantity)
            store.tcoursesQte->setAsFloat(*quantity);
        store.tcourses.Post();
    }

    // What the list shows: "product|quantity|price|category" per line.
    std::vector<std::string> listLines(bool withCategory = true) const
    {
        std::vector<std::string> lines;
        const TClientDataSet& t = store.tcourses;
        for (int row = 0; row < t.displayRowCount(); ++row) {
            auto text = [&](const TField* f) { return f->displayText(t.valueAt(row, *f)); };
            lines.push_back(text(store.tcoursesProduits) + "|" + text(store.tcoursesQte) + "|"
                            + text(store.tcoursesPrix) + (withCategory ? "|" + text(store.tcoursesCategories) : ""));
        }
        return lines;
    }

    // The articles point into `catalogue`, kept until the next paste.
    PastedLines paste(const std::string& text)
    {
        // Building the new catalogue destroys the old one, and with it the rows that earlier
        // results point to. Finish with one result before pasting again.
        catalogue.emplace(store.tproduits);
        return readPastedText(text, *catalogue);
    }
    std::optional<ProductCatalogue> catalogue;
};

TEST_F(ListTransferTest, TextFormHasTitleLinesAndTotal)
{
    addLine("Pommes", 2.5, 3);
    addLine("Crème fraîche", 1.85, 1.5);
    addLine("Œufs", 2.9, std::nullopt);
    addLine("Pâtes", std::nullopt, 2);
    addLine("", 9.99, 1);   // a line without a product has no line of text, but counts in the total
    addLine("Cher", 1234.5, 1);
    const ListText list = shoppingListText(store.tcourses);
    // The total is 3 × 2.50 + 1.5 × 1.85 + 9.99 + 1234.50 = 1254.765, shown as 1254,77. A line
    // without a quantity or without a price adds nothing. The price has a narrow no-break space
    // between thousands, while the total has none.
    EXPECT_EQ(list.text,
              "Ma liste de courses\n"
              "3 \u00d7 Pommes \u2014 2,50 \u20ac\n"
              "1,5 \u00d7 Cr\u00e8me fra\u00eeche \u2014 1,85 \u20ac\n"
              "\u0152ufs \u2014 2,90 \u20ac\n"
              "2 \u00d7 P\u00e2tes\n"
              "1 \u00d7 Cher \u2014 1\u202f234,50 \u20ac\n"
              "Montant total : 1254,77 \u20ac");
    EXPECT_EQ(list.articles, 5);
}

TEST_F(ListTransferTest, EmptyListIsTitleAndZeroTotal)
{
    const ListText list = shoppingListText(store.tcourses);
    EXPECT_EQ(list.text, "Ma liste de courses\nMontant total : 0,00 \u20ac");
    EXPECT_EQ(list.articles, 0);
}

TEST_F(ListTransferTest, SplitKeepsWholeLinesInOrderUnderTheCapacity)
{
    // Each line has its own quantity, so a line that is lost, repeated or out of place changes the
    // joined text.
    for (int i = 0; i < 140; ++i)
        addLine("Pommes", 2.5, i + 1);
    const std::string text = shoppingListText(store.tcourses).text;
    // At 60 bytes no two lines fit under one title, so 140 products and the total need at least
    // 141 parts. The title then grows to the length of "(100/141)", and that growth has to be
    // counted in the capacity, which is in bytes and not characters.
    for (std::size_t capacity : {std::size_t(300), std::size_t(1000), std::size_t(60)}) {
        const std::vector<std::string> parts = splitListText(text, capacity);
        ASSERT_GT(parts.size(), 1u) << capacity;
        std::string joined = "Ma liste de courses";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_LE(parts[i].size(), capacity);
            const std::string title = "Ma liste de courses (" + std::to_string(i + 1) + "/"
                + std::to_string(parts.size()) + ")\n";
            ASSERT_EQ(parts[i].substr(0, title.size()), title) << capacity;
            // Each part starts with its own numbered title. Taking it off and putting one line
            // break between the bodies must give back the original text, so a part does not end
            // with a line break.
            joined += "\n" + parts[i].substr(title.size());
        }
        EXPECT_EQ(joined, text) << capacity;
    }
    // A text that just fits stays in one piece and its title gets no number.
    EXPECT_EQ(splitListText(text, text.size()), std::vector<std::string>{text});
    // A numbered title takes at least 26 of the 30 bytes and no line fits in the rest. The split
    // throws instead of cutting a line.
    EXPECT_THROW(splitListText(text, 30), Error);
}

struct PastedCase {
    const char* line;
    const char* product;   // UTF-8, as the list shows it
    const char* quantity;  // as the list shows it, "" for none
};

TEST_F(ListTransferTest, PastedFormsFindProductAndQuantity)
{
    // A number belongs to the name when the catalogue has such a product: "7 Up" has no quantity,
    // while "2 7 up" gives 2. In "3 × Lot — 2 — 4,00 €" only the last dash starts a price. A
    // pasted price is not an error, even when it differs from the catalogue's.
    const PastedCase cases[] = {
        {"3 pommes", "Pommes", "3"},
        {"pommes x3", "Pommes", "3"},
        {"pommes 3", "Pommes", "3"},
        {"3x pommes", "Pommes", "3"},
        {"CR\u00c8ME FRA\u00ceCHE x 2", "Cr\u00e8me fra\u00eeche", "2"},
        {"1,5 caf\u00e9 moulu", "Caf\u00e9 moulu", "1,5"},
        {"2.5 \u00d7 cafe  moulu", "Caf\u00e9 moulu", "2,5"},
        {"oeufs", "\u0152ufs", ""},
        {"- [ ] P\u00e2tes", "P\u00e2tes", ""},
        {"- [x] pates x2", "P\u00e2tes", "2"},
        {"* Bananes", "Bananes", ""},
        {"\u2022 4 Bananes", "Bananes", "4"},
        {"\t  Eau\u00a0 ", "Eau", ""},
        {"7 Up", "7 Up", ""},
        {"2 7 up", "7 Up", "2"},
        {"3 \u00d7 Pommes \u2014 2,50 \u20ac", "Pommes", "3"},
        {"Pommes \u2014 9,99 \u20ac", "Pommes", ""},
        {"Lot \u2014 2", "Lot \u2014 2", ""},
        {"3 \u00d7 Lot \u2014 2 \u2014 4,00 \u20ac", "Lot \u2014 2", "3"},
        {"999999 eau", "Eau", "999999"},
    };
    for (const PastedCase& c : cases) {
        const PastedLines read = paste(c.line);
        ASSERT_EQ(read.articles.size(), 1u) << c.line;
        EXPECT_TRUE(read.unmatched.empty()) << c.line;
        const Row& product = *read.articles[0].product;
        // The catalogue keeps names in the ANSI code page, so they are converted before the
        // comparison with UTF-8. Index 1 is the product name and index 0 the category.
        EXPECT_EQ(ansiToUtf8(std::get<std::string>(product[1])), c.product) << c.line;
        const auto& q = read.articles[0].quantity;
        EXPECT_EQ(q ? formatGeneral(*q, ',') : std::string(), c.quantity) << c.line;
    }
}

TEST_F(ListTransferTest, UnknownLinesAreNamedAndOwnTitleAndTotalSkipped)
{
    const PastedLines read = paste("Ma liste de courses (2/3)\r\nlicorne\n\n  \n3 pommes\n"
                                   "Pommes-poires\nMontant total : 23,29 \u20ac\n2 x\nMa liste de courses\n"
                                   "1000000 pommes");
    ASSERT_EQ(read.articles.size(), 1u);
    // Unmatched lines come back as they were pasted and in their order. A hyphen without blanks
    // does not split a name, "2 x" has no product, and 1000000 is refused as a quantity although
    // 999999 is accepted. Blank lines, titles and the total are not reported.
    EXPECT_EQ(read.unmatched, (std::vector<std::string>{"licorne", "Pommes-poires", "2 x", "1000000 pommes"}));
}

TEST_F(ListTransferTest, CopyClearPasteGivesTheSameLines)
{
    addLine("Pommes", 2.5, 3);
    addLine("Crème fraîche", 1.85, 1.5);
    addLine("Œufs", 2.9, std::nullopt);
    addLine("7 Up", 1.5, 2);
    // Categories are left out of the comparison because addLine sets none, while pasted lines take
    // theirs from the catalogue. The prices above equal the catalogue's, which is where the pasted
    // lines get them.
    const std::vector<std::string> before = listLines(false);
    const std::string text = shoppingListText(store.tcourses).text;
    store.tcourses.EmptyDataSet();
    const PastedLines read = paste(text);
    EXPECT_TRUE(read.unmatched.empty());
    EXPECT_EQ(appendPastedArticles(store.tcourses, *catalogue, read.articles), 4);
    EXPECT_EQ(listLines(false), before);
}

TEST_F(ListTransferTest, PastedArticlesAreAddedAsAjouterAddsThem)
{
    addLine("Bananes", 1.99, 1);
    store.tcourses.Edit();
    store.tcoursesQte->setAsFloat(5);   // a quantity being typed is posted first, as Ajouter does
    const PastedLines read = paste("2 pommes\noeufs");
    appendPastedArticles(store.tcourses, *catalogue, read.articles);
    // Bananes shows 5, so the pending edit was kept, and its category stays empty because it was
    // added by hand. The pasted lines follow it in the order of the text.
    EXPECT_EQ(listLines(), (std::vector<std::string>{"Bananes|5|1,99 \u20ac|", "Pommes|2|2,50 \u20ac|Fruits",
                                                     "\u0152ufs||2,90 \u20ac|Cr\u00e8merie"}));
    EXPECT_EQ(store.tcourses.State(), DataSetState::dsBrowse);
    EXPECT_TRUE(store.tcourses.HasUnwrittenChanges());
}

TEST_F(ListTransferTest, SameNameInTwoCategoriesFindsTheFirstCategory)
{
    // Boissons is added after Fruits but sorts before it, so finding it shows that category order
    // decides and not the order of entry. The lower-case "citrons" also shows that case does not
    // matter.
    addCategory("Boissons");
    addProduct("Fruits", "Citrons", 3);
    addProduct("Boissons", "citrons", 1);
    const PastedLines read = paste("Citrons");
    ASSERT_EQ(read.articles.size(), 1u);
    EXPECT_EQ(std::get<std::string>((*read.articles[0].product)[0]), "Boissons");
}

TEST_F(ListTransferTest, BadTextsAreRefusedWhole)
{
    std::ostringstream manyLines;
    for (int i = 0; i < 100000; ++i)
        manyLines << "pommes\n";
    // The explicit lengths matter for the text with \0: without one, the string would end there
    // and leave a valid "pommes". The bytes \xff\xfe are not UTF-8, while \xc2\x85 is valid UTF-8
    // for a control character, and both are refused.
    const std::string cases[] = {
        std::string(maxPastedBytes + 1, 'a'),
        std::string(10 * 1024 * 1024, 'a'),
        manyLines.str(),
        std::string("pommes\n\x01\x02 binaire", 17),
        std::string("pommes\0eau", 10),
        "pommes\n\xff\xfe",
        "pommes \xc2\x85",
    };
    for (const std::string& text : cases)
        EXPECT_THROW(paste(text), PasteRefused) << text.substr(0, 20);
    // At the limit, every line is read.
    std::string thousand;
    // The blank line after each product does not count towards the limit, otherwise only half of
    // the products would fit.
    for (std::size_t i = 0; i < maxPastedLines; ++i)
        thousand += "eau\n\n";
    EXPECT_EQ(paste(thousand).articles.size(), maxPastedLines);
}

} // namespace
