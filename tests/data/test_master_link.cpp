// The master link alone, between a real master table and a detail that
// counts what it is told: which of the master's notices make it follow or
// end its pending change, what it reads of the master's row, and a master
// source that goes first.
#include "ClientDataSet.h"
#include "DataSource.h"
#include "MasterLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace filbrac::data;

namespace {

// The counters start at zero with each object, so a test reads the calls made through the Detail
// interface since the object was built.
struct CountingDetail final : MasterLink::Detail {
    int follows = 0;
    int ends = 0;
    void follow() override { ++follows; }
    void endPendingChange() override { ++ends; }
};

// The constructor body runs after the members declared below it are built, so master and source
// are ready there. The table is left closed; a test that needs a current row opens it itself. The
// source is declared after the table and so is destroyed before it.
class MasterLinkTest : public ::testing::Test {
protected:
    MasterLinkTest()
    {
        category = &master.addField<TStringField>("Categories", 30);
        other = &master.addField<TStringField>("Autre", 30);
        source.setDataSet(&master);
    }
    TClientDataSet master{"tcategories"};
    TField* category = nullptr;
    TField* other = nullptr;
    TDataSource source{"dscategories"};
};

// Each notice is called straight on the link while the master is closed, and the exact counts are
// compared. The expected zeros also prove that building a link does not by itself call follow() or
// endPendingChange().
TEST_F(MasterLinkTest, FollowsOnMovesAndOnItsFieldOnly)
{
    struct Case {
        const char* notice;
        std::function<void(DataLink&)> tell;
        int follows;
        int ends;
    };
    // The lambdas below capture these local copies, because a data member cannot be captured by
    // its name.
    TField* const mine = category;
    TField* const theirs = other;
    const Case cases[] = {
        {"changed", [](DataLink& l) { l.dataSetChanged(); }, 1, 0},
        {"scrolled", [](DataLink& l) { l.dataSetScrolled(1); }, 1, 0},
        {"opened or closed", [](DataLink& l) { l.activeChanged(); }, 1, 0},
        {"whole row", [](DataLink& l) { l.recordChanged(nullptr); }, 1, 0},
        {"its field", [mine](DataLink& l) { l.recordChanged(mine); }, 1, 0},
        {"another field", [theirs](DataLink& l) { l.recordChanged(theirs); }, 0, 0},
        {"about to change", [](DataLink& l) { l.aboutToChange(nullptr); }, 0, 1},
        {"about to change its field", [mine](DataLink& l) { l.aboutToChange(mine); }, 0, 1},
        {"about to change another field", [theirs](DataLink& l) { l.aboutToChange(theirs); }, 0, 0},
        {"editing", [](DataLink& l) { l.editingChanged(); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        // A new detail and link for each case keep one notice's count out of the next. The detail
        // is declared first, so it outlives the link that reports to it.
        CountingDetail detail;
        MasterLink link(detail, source, "CATEGORIES"); // names match whatever their case
        c.tell(link);
        EXPECT_EQ(detail.follows, c.follows);
        EXPECT_EQ(detail.ends, c.ends);
    }
}

TEST_F(MasterLinkTest, ReadsTheMastersCurrentRowWhileItIsOpen)
{
    CountingDetail detail;
    auto link = std::make_unique<MasterLink>(detail, source, "Categories");
    EXPECT_EQ(source.links().size(), 1u);
    EXPECT_FALSE(link->masterOpen());
    EXPECT_EQ(link->masterValue(), Value{});

    // Opening, appending, setting and posting may each send notices, so the check further down
    // asks for more than zero follows, not for a fixed number.
    master.setActive(true);
    master.Append();
    category->setAsString("Fruits");
    master.Post();
    EXPECT_TRUE(link->masterOpen());
    EXPECT_EQ(link->masterValue(), Value(std::string("Fruits")));
    EXPECT_GT(detail.follows, 0) << "the master's own changes reach the detail";

    link.reset();
    EXPECT_TRUE(source.links().empty()) << "a link leaves its source";
}

TEST_F(MasterLinkTest, ASourceThatGoesFirstIsNeverReachedAgain)
{
    CountingDetail detail;
    std::unique_ptr<MasterLink> link;
    {
        // This source is destroyed at the closing brace while the link and the open master live
        // on. masterOpen() must then be false because the source is gone, not because the table
        // was closed.
        TDataSource early("dsearly");
        early.setDataSet(&master);
        master.setActive(true);
        link = std::make_unique<MasterLink>(detail, early, "Categories");
    }
    EXPECT_FALSE(link->masterOpen());
    EXPECT_EQ(link->masterValue(), Value{});
    link.reset(); // must not touch the destroyed source (the sanitizer build checks)
}

} // namespace
