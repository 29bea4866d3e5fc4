// Two computers on one list: a write that merges the other computer's file
// tells, once, of each line it kept in two versions or kept changed over a
// deletion, naming the line in French; other merges tell nothing.
#include "Udm.h"
#include "pinned_settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace filbrac::data;
using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

// Walks the list from its start and leaves the cursor on the first row whose product is exactly
// this text. The function has to return void because FAIL() returns without a value.
void goTo(Tdm& store, const std::string& product)
{
    for (store.tcourses.First(); !store.tcourses.Eof(); store.tcourses.Next())
        if (store.tcoursesProduits->AsString() == product)
            return;
    FAIL() << product << " not in the list";
}

// Returns the edit instead of doing it, so that a case can hold it and run it later on either
// computer's store. Without a price, the row's price is left untouched.
std::function<void(Tdm&)> setQty(const std::string& product, double qty, std::optional<double> price = {})
{
    // Capturing by value matters: the closure outlives this call's arguments, notably in the
    // namespace-level case table, which is built before any test runs.
    return [=](Tdm& store) {
        goTo(store, product);
        store.tcourses.Edit();
        store.tcoursesQte->setAsFloat(qty);
        if (price)
            store.tcoursesPrix->setAsFloat(*price);
        store.tcourses.Post();
    };
}

std::function<void(Tdm&)> rename(const std::string& product, const std::string& to)
{
    return [=](Tdm& store) {
        goTo(store, product);
        store.tcourses.Edit();
        store.tcoursesProduits->setAsString(to);
        store.tcourses.Post();
    };
}

std::function<void(Tdm&)> remove(const std::string& product)
{
    return [=](Tdm& store) {
        goTo(store, product);
        store.tcourses.Delete();
    };
}

// Leaves the new row with a quantity of 1 and no price or category.
std::function<void(Tdm&)> add(const std::string& product)
{
    return [=](Tdm& store) {
        store.tcourses.Append();
        store.tcoursesProduits->setAsString(product);
        store.tcoursesQte->setAsFloat(1);
        store.tcourses.Post();
    };
}

// The two edits start from the same saved file. An empty told means that the merge must not give
// any notice.
struct Case {
    const char* name;
    std::function<void(Tdm&)> here;
    std::function<void(Tdm&)> there;
    std::vector<std::string> told;
};

// Every test gets its own folder with a fresh list of Pain, Pommes and Lait, each with quantity 2
// and price 1,50. The expected sentences depend on these starting values.
class MergeNotices : public ::testing::TestWithParam<Case> {
protected:
    PinnedSettings settings;
    TempFolder tmp;
    std::string courses;

    void SetUp() override
    {
        fs::create_directory(tmp / "Data");
        courses = tmp / "Data/Courses.xml";
        Tdm first(tmp.path() + "/");
        for (const char* product : {"Pain", "Pommes", "Lait"}) {
            add(product)(first);
            setQty(product, 2, 1.5)(first);
        }
        // This save is the common starting point that both computers load and that the later
        // writes are compared with.
        first.tcourses.SaveToFile(courses);
    }

    // Loads the saved list as one more computer. Each notice adds one element to told, itself a
    // list of sentences, so told's size counts notices, not lines. The hook keeps a bare pointer,
    // so told must outlive the store.
    std::unique_ptr<Tdm> computer(std::vector<std::vector<std::string>>* told = nullptr)
    {
        auto store = std::make_unique<Tdm>(tmp.path() + "/");
        store->tcourses.LoadFromFile(courses);
        if (told)
            store->tcourses.OnMergeNotice = [told](TClientDataSet&, const std::vector<std::string>& s) { told->push_back(s); };
        return store;
    }
};

// The order of the two saves is essential: the other computer writes first, so this one finds a
// file that changed since it was loaded and has to merge. Only this computer has the hook, which
// is why the sentences speak from its side.
TEST_P(MergeNotices, AWriteTellsOnceWhatItKeptOfOneLineChangedOnBothSides)
{
    std::vector<std::vector<std::string>> told;
    auto here = computer(&told);
    auto there = computer();
    GetParam().here(*here);
    GetParam().there(*there);
    there->tcourses.SaveToFile(courses);
    here->tcourses.SaveToFile(courses);
    if (GetParam().told.empty()) {
        EXPECT_TRUE(told.empty());
        return;
    }
    // Stops the test here unless there is exactly one notice, since the next line reads the first
    // element.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], GetParam().told);
    // Told once: the next write has nothing new to merge.
    setQty("Pain", 9)(*here);
    here->tcourses.SaveToFile(courses);
    EXPECT_EQ(told.size(), 1u);
}

// When only the quantity differs, the bare number is shown; in SeveralValuesDiffer, 5 at 2,00
// meets 7 at the untouched 1,50, so each value is named. A renamed line is still matched with its
// old self. In TwoLinesAtOnce, one notice carries both sentences, in list order.
const Case cases[] = {
    {"BothChangedTheQuantity", setQty("Pommes", 5), setQty("Pommes", 7),
     {"Pommes : 5 sur cet ordinateur, 7 sur l'autre ; les deux lignes sont gard\u00e9es."}},
    {"ChangedHereDeletedThere", setQty("Lait", 3), remove("Lait"),
     {"Lait : modifi\u00e9e sur cet ordinateur, supprim\u00e9e sur l'autre ; la ligne modifi\u00e9e est gard\u00e9e."}},
    {"DeletedHereChangedThere", remove("Lait"), setQty("Lait", 3),
     {"Lait : supprim\u00e9e sur cet ordinateur, modifi\u00e9e sur l'autre ; la ligne modifi\u00e9e est gard\u00e9e."}},
    {"SeveralValuesDiffer", setQty("Pommes", 5, 2), setQty("Pommes", 7),
     {"Pommes : Prix 2,00 \u20ac et Qte 5 sur cet ordinateur, Prix 1,50 \u20ac et Qte 7 sur l'autre ; les deux lignes sont "
      "gard\u00e9es."}},
    {"RenamedHereChangedThere", rename("Lait", "Lait entier"), setQty("Lait", 3),
     {"Lait : Produits Lait entier et Qte 2 sur cet ordinateur, Produits Lait et Qte 3 sur l'autre ; les deux lignes sont "
      "gard\u00e9es."}},
    {"TwoLinesAtOnce", [](Tdm& s) { setQty("Pommes", 5)(s); remove("Lait")(s); },
     [](Tdm& s) { setQty("Pommes", 7)(s); setQty("Lait", 4)(s); },
     {"Pommes : 5 sur cet ordinateur, 7 sur l'autre ; les deux lignes sont gard\u00e9es.",
      "Lait : supprim\u00e9e sur cet ordinateur, modifi\u00e9e sur l'autre ; la ligne modifi\u00e9e est gard\u00e9e."}},
    {"DifferentLines", setQty("Pommes", 5), setQty("Lait", 3), {}},
    {"DeletedOnBothSides", remove("Lait"), remove("Lait"), {}},
    {"AddedAndDeletedElsewhere", add("Beurre"), remove("Pain"), {}},
};

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Merges, MergeNotices, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The merge that takes the other computer's file into a table with unwritten
// changes tells it; the write that follows tells nothing more.
class MergeNoticeOnTaking : public MergeNotices {};

// This runs through TEST_F and so has no parameter: GetParam() cannot be used here, though the
// fixture's base offers it.
TEST_F(MergeNoticeOnTaking, TheMergeOfAChangedFileTellsAndTheWriteAfterItDoesNot)
{
    std::vector<std::vector<std::string>> told;
    auto here = computer(&told);
    auto there = computer();
    setQty("Pommes", 5)(*here);
    setQty("Pommes", 7)(*there);
    there->tcourses.SaveToFile(courses);
    // The merge happens here, without a save, and must give the notice itself. The count is
    // checked before and after the save that follows.
    EXPECT_EQ(here->tcourses.takeFileChanges(courses), TClientDataSet::FileUpdate::Merged);
    ASSERT_EQ(told.size(), 1u);
    here->tcourses.SaveToFile(courses);
    EXPECT_EQ(told.size(), 1u);
}

} // namespace
