// Row order of the products table and how it follows the current category.
#include "Errors.h"
#include "table_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace filbrac::data;
using namespace filbrac::test;
using ::testing::ElementsAre;

namespace {

class ProductOrder : public ::testing::Test, protected DataStoreFixture {
protected:
    void SetUp() override
    {
        addCategory("Fruits");
        addCategory("L\u00e9gumes");
        addCategory("\u00c9picerie");
        chooseCategory("Fruits");
        addProduct("Fruits", "Pommes", 2.5);
        addProduct("Fruits", "Poires", 3);
        chooseCategory("L\u00e9gumes");
        addProduct("L\u00e9gumes", "Poireaux", 1);
    }
    std::vector<std::string> productCategories() const
    {
        return column(store.tproduits, *store.tproduitsCategories);
    }
};

TEST_F(ProductOrder, ProductsFollowTheCurrentCategory)
{
    EXPECT_THAT(products(), ElementsAre("Poireaux"));
    chooseCategory("Fruits");
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poires"));
    EXPECT_EQ(store.tproduitsProduits->AsString(), "Pommes");
    store.tproduits.Next();
    store.tcategories.First(); // same category: the product stays
    EXPECT_EQ(store.tproduitsProduits->AsString(), "Poires");
    chooseCategory("\u00c9picerie");
    EXPECT_EQ(store.tproduits.RecordCount(), 0);
    EXPECT_EQ(store.tproduits.RecNo(), -1);
    try {
        store.tproduits.Delete();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "tproduits: Impossible d'effectuer cette op\u00e9ration sur un ensemble de donn\u00e9es vide");
    }
}

TEST_F(ProductOrder, AllProductsInCollationOrderWhileCategoriesAreClosed)
{
    chooseCategory("Fruits");
    addProduct("fruits", "Kiwis", 4);     // another category: case counts
    addProduct("", "Sans nom", 1);        // the empty text
    store.tproduits.Append();             // null category
    store.tproduitsCategories->Clear();
    store.tproduitsProduits->setAsString("Orphelin");
    store.tproduits.Post();

    store.tcategories.setActive(false);
    // Lower case sorts before upper case under the French collation.
    EXPECT_THAT(products(), ElementsAre("Orphelin", "Sans nom", "Kiwis", "Pommes", "Poires", "Poireaux"));
    EXPECT_EQ(store.tproduitsProduits->AsString(), "Orphelin");
    store.tcategories.setActive(true);
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poires"));
    // Written in the order the rows came in, not by category.
    std::vector<std::string> names;
    for (const Row& r : slotRows(store.tproduits))
        names.push_back(std::get<std::string>(r[1]));
    EXPECT_THAT(names, ElementsAre("Pommes", "Poires", "Poireaux", "Kiwis", "Sans nom", "Orphelin"));
}

TEST_F(ProductOrder, NewProductTakesTheCurrentCategoryUntouched)
{
    chooseCategory("Fruits");
    store.tproduits.Insert();
    EXPECT_EQ(store.tproduitsCategories->AsString(), "Fruits");
    EXPECT_FALSE(store.tproduits.Modified());
    EXPECT_EQ(store.tproduits.displayRowCount(), 3);
    chooseCategory("L\u00e9gumes"); // untouched: dropped
    EXPECT_EQ(store.tproduits.State(), DataSetState::dsBrowse);
    EXPECT_EQ(slotRows(store.tproduits).size(), 3u);

    store.tproduits.Edit(); // also on an empty range
    EXPECT_EQ(store.tproduits.State(), DataSetState::dsEdit);
    store.tproduits.Cancel();
    chooseCategory("\u00c9picerie");
    store.tproduits.Edit();
    EXPECT_EQ(store.tproduits.State(), DataSetState::dsInsert);
    EXPECT_EQ(store.tproduitsCategories->AsString(), "\u00c9picerie");
}

TEST_F(ProductOrder, ChangedProductIsPostedWhenTheCategoryMoves)
{
    chooseCategory("Fruits");
    store.tproduits.Edit();
    store.tproduitsPrix->setAsString("2,75");
    chooseCategory("L\u00e9gumes");
    EXPECT_EQ(store.tproduits.State(), DataSetState::dsBrowse);
    chooseCategory("Fruits");
    EXPECT_EQ(store.tproduitsPrix->AsFloat(), 2.75);
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poires")); // a kept category keeps the place
}

TEST_F(ProductOrder, PostedRowsGoAfterTheirEquals)
{
    chooseCategory("Fruits");
    store.tproduits.First();
    store.tproduits.Insert(); // shown in front of Pommes while typed
    EXPECT_EQ(store.tproduits.RecNo(), 0);
    EXPECT_TRUE(store.tproduits.isPendingRow(0));
    store.tproduitsProduits->setAsString("Abricots");
    store.tproduits.Post();
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poires", "Abricots"));
    EXPECT_EQ(store.tproduitsProduits->AsString(), "Abricots");

    // Moved to another category: it leaves the view and follows that category's rows.
    store.tproduits.First();
    store.tproduits.Edit();
    store.tproduitsCategories->setAsString("L\u00e9gumes");
    store.tproduits.Post();
    EXPECT_THAT(products(), ElementsAre("Poires", "Abricots"));
    EXPECT_EQ(store.tproduitsProduits->AsString(), "Poires");
    chooseCategory("L\u00e9gumes");
    EXPECT_THAT(products(), ElementsAre("Poireaux", "Pommes"));
}

// The products follow the name being typed at once; the post gives them the
// new name, as changes of their own, so that they show under it again.
TEST_F(ProductOrder, RenamingACategoryTakesItsProductsAlongWhenPosted)
{
    chooseCategory("Fruits");
    store.tcategories.Edit();
    store.tcategoriesCategories->setAsString("Agrumes");
    EXPECT_EQ(store.tproduits.RecordCount(), 0); // before the category is posted
    store.tcategories.Post();
    EXPECT_EQ(store.tproduits.RecordCount(), 2);
    EXPECT_TRUE(store.tproduits.HasUnwrittenChanges());
    store.tcategories.setActive(false);
    EXPECT_THAT(productCategories(), ElementsAre("Agrumes", "Agrumes", "L\u00e9gumes"));
}

TEST_F(ProductOrder, InsertedCategoryShowsNoProductsUntilNamed)
{
    store.tcategories.Append();
    EXPECT_EQ(store.tproduits.RecordCount(), 0);
    store.tcategoriesCategories->setAsString("Fruits");
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poires"));
    store.tcategories.Cancel();
}

TEST_F(ProductOrder, ReopeningKeepsThePacketOrderAmongEquals)
{
    chooseCategory("Fruits");
    addProduct("Fruits", "Cerises", 5);
    store.tproduits.setActive(false);
    store.tproduits.setActive(true);
    EXPECT_THAT(products(), ElementsAre("Pommes", "Poires", "Cerises"));
    EXPECT_EQ(store.tproduitsProduits->AsString(), "Pommes");
}

} // namespace
