// The view alone over a small store: collated order with nulls first and
// equal keys in store order, the part a key selects, new and changed rows
// placed by their key, and the cursor's moves and end marks.
#include "TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filbrac::data;

namespace {

// A default-constructed Value is the null, which is not the same as an empty text.
const Value kNull;
Value text(const char* s) { return Value(std::string(s)); }

class TableViewTest : public ::testing::Test {
protected:
    // Slots are numbered in the order of appending, so the numbers the tests expect are places in
    // this list: the two Pommes are 0 and 3, the null is 1.
    TableViewTest() : store(1)
    {
        // Slot 4 is deleted; 0xC9 (E acute) sorts with the Es, not after the Ps.
        const std::vector<std::pair<Value, std::uint8_t>> rows = {
            {text("Pommes"), 0}, {kNull, 0}, {text("abricots"), 0}, {text("Pommes"), 0},
            {text("Zeste"), rsDeleted}, {text("\xC9pices"), 0}};
        for (const auto& [v, status] : rows)
            store.appendRow(Row{v}, status);
    }
    // The column has to be set before the rebuild that sorts by it; -1 means no index, that is,
    // store order.
    void indexAndBuild(int column)
    {
        view.setIndexColumn(column);
        view.rebuild(store);
        view.first();
    }
    std::vector<int> shown() const
    {
        std::vector<int> slots;
        // Positions need not start at 0: a range shows a stretch of the whole order, so the walk
        // begins at firstPosition().
        for (int pos = view.firstPosition(); pos < view.firstPosition() + view.count(); ++pos)
            slots.push_back(view.slotAt(pos));
        return slots;
    }
    RowStore store;
    TableView view;
};

TEST_F(TableViewTest, OrdersVisibleSlotsByCollatedKeyOrByStore)
{
    indexAndBuild(0);
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 5, 0, 3}));
    indexAndBuild(-1);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 5}));
}

TEST_F(TableViewTest, RangeSelectsTheRowsOfOneKey)
{
    struct Case {
        bool active;
        Value key;
        std::vector<int> slots;
        bool changed;
    };
    // The cases run in order on one view, each starting from the range the last one left. The
    // second repeats the first and so must report no change, and the final one lifts the range and
    // brings all visible rows back.
    const Case cases[] = {
        {true, text("Pommes"), {0, 3}, true},
        {true, text("Pommes"), {0, 3}, false},
        {true, kNull, {1}, true},
        {true, text("Zeste"), {}, true},
        {false, kNull, {1, 2, 5, 0, 3}, true},
    };
    indexAndBuild(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots.size());
        EXPECT_EQ(view.setRange(c.active, c.active ? OrderKeys::keyOf(c.key) : std::string()), c.changed);
        EXPECT_EQ(shown(), c.slots);
    }
}

TEST_F(TableViewTest, NewAndChangedRowsGoAfterTheRowsOfTheirKey)
{
    indexAndBuild(0);
    const Row newRow{text("Pommes")};
    // The view is told of the row before the store takes it, then gets the slot that appendRow
    // returns, here 6 because slots 0 to 5 are in use.
    view.noteNewSlot(newRow);
    view.placeNew(static_cast<int>(store.appendRow(newRow, rsInserted)), 0, 0);
    EXPECT_EQ(shown(), (std::vector<int>{1, 2, 5, 0, 3, 6}));
    EXPECT_EQ(view.currentSlot(), 6);

    view.first(); // the null row, changed to "abricots"
    const Row changed{text("abricots")};
    view.noteNewSlot(changed);
    // A change is stored as a new slot, 7, which takes the place of slot 1 in the view. Its key
    // equals that of slot 2, so it lands right after it, and the cursor goes along.
    view.replaceCurrent(static_cast<int>(store.appendRow(changed, rsModified)));
    EXPECT_EQ(shown(), (std::vector<int>{2, 7, 5, 0, 3, 6}));
    EXPECT_EQ(view.currentSlot(), 7);
}

TEST_F(TableViewTest, MovesStopAtTheEndsAndSetTheirMarks)
{
    struct Case {
        bool fromLast;
        int distance;
        int moved;
        bool bof;
        bool eof;
    };
    // Five rows are visible, so a move of 10 from the first covers only 4 and sets the end mark. A
    // move of 0 leaves the start mark standing, while a move of 2 clears it.
    const Case cases[] = {
        {false, 2, 2, false, false}, {false, 10, 4, false, true}, {false, -1, 0, true, false},
        {true, -10, -4, true, false}, {true, 1, 0, false, true},  {false, 0, 0, true, false},
    };
    indexAndBuild(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        if (c.fromLast)
            view.last();
        else
            view.first();
        EXPECT_EQ(view.moveBy(c.distance), c.moved);
        EXPECT_EQ(view.bof(), c.bof);
        EXPECT_EQ(view.eof(), c.eof);
    }
    view.setRange(true, "none"); // unindexed: a range selects nothing away
    EXPECT_EQ(view.count(), 5);
}

TEST_F(TableViewTest, RemovingKeepsTheCursorOnTheSameDisplayRow)
{
    indexAndBuild(-1);
    // The order is 0, 1, 2, 3, 5. Removing the last row leaves nothing in its place, so the cursor
    // steps back to 3; removing the first lets slot 1 move up under it.
    view.last();
    view.removeCurrent();
    EXPECT_EQ(view.currentSlot(), 3);
    view.first();
    view.removeCurrent();
    EXPECT_EQ(view.currentSlot(), 1);
    EXPECT_EQ(view.count(), 3);
}

} // namespace
