// The change history alone: which slots a post, a change and a delete add or
// mark, what the log says of them, and when the content counts as unwritten.
#include "ChangeHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace filbrac::data;

namespace {

// Values stand in the order of the fields declared in the packets below: name, then price.
Row row(const char* name, double price) { return Row{Value(std::string(name)), Value(price)}; }

// One loaded row, no log: as a file without history reads.
ChangeHistory loaded()
{
    // Pommes sits in slot 0 with status 0, the starting point that the expected statuses below
    // build on.
    StoredPacket p;
    p.fields = {FieldDef::text("Produits", 50), FieldDef::number("Prix", true)};
    p.rows.reset(2);
    p.rows.appendRow(row("Pommes", 2.5), 0);
    ChangeHistory h;
    h.adopt(std::move(p));
    return h;
}

TEST(ChangeHistoryTest, EachChangeAddsOrMarksSlotsAndLogsIt)
{
    struct Case {
        const char* name;
        std::function<void(ChangeHistory&)> change;
        std::vector<std::uint8_t> statuses;
        std::vector<ChangeLogEntry> log;
        bool unwritten;
    };
    // The history's calls count slots from 0 but the log counts from 1, with 0 for "replaces
    // nothing". An insert thus returns 1 and logs {2, 0, 4}. Statuses add up as bits: changing the
    // inserted row turns its 4 into 5 (4 + 1, replaced) and gives the new version 12 (8 + 4),
    // logged as {3, 2, 8}.
    const Case cases[] = {
        {"insert", [](ChangeHistory& h) { EXPECT_EQ(h.insert(row("Poires", 1)), 1); }, {0, 4}, {{2, 0, 4}}, true},
        {"modify", [](ChangeHistory& h) { EXPECT_EQ(h.modify(0, row("Pommes", 3)), 1); }, {1, 8}, {{2, 1, 8}}, true},
        {"modify to the same values", [](ChangeHistory& h) { EXPECT_EQ(h.modify(0, row("Pommes", 2.5)), -1); },
         {0}, {}, false},
        {"modify an inserted row",
         [](ChangeHistory& h) { h.modify(h.insert(row("Poires", 1)), row("Poires", 2)); },
         {0, 5, 12}, {{2, 0, 4}, {3, 2, 8}}, true},
        {"remove", [](ChangeHistory& h) { h.remove(0); }, {2}, {{1, 0, 2}}, true},
        {"empty", [](ChangeHistory& h) { h.empty(); }, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh history for each case, as the changes would otherwise pile up from one case to
        // the next.
        ChangeHistory h = loaded();
        c.change(h);
        EXPECT_EQ(h.store().statuses(), c.statuses);
        EXPECT_EQ(h.log(), c.log);
        EXPECT_EQ(h.unwritten(), c.unwritten);
    }
}

TEST(ChangeHistoryTest, WithoutLogOnlyVisibleRowsTravel)
{
    // With a log, replaced versions travel too: slot 0 is the old Pommes (1), slot 1 the new
    // Poires (4), slot 2 the changed Pommes (8).
    ChangeHistory h = loaded();
    h.insert(row("Poires", 1));
    h.modify(0, row("Pommes", 3));
    EXPECT_EQ(h.packet().rows.size(), 3u);
    EXPECT_EQ(h.packet().rowStates, (std::vector<std::uint8_t>{1, 4, 8}));

    // Releasing hands the slots over and leaves the history empty, yet the unwritten mark outlives
    // them.
    StoredPacket released = h.release();
    EXPECT_EQ(released.rows.size(), 3u);
    EXPECT_EQ(h.store().size(), 0u);
    EXPECT_TRUE(h.unwritten()) << "closing keeps the mark";

    // A packet without a log keeps only its visible rows, with status 0.
    StoredPacket p;
    // Vieux is marked as a replaced version, but no log entry says by what, so it is dropped and
    // Neuf alone remains.
    p.fields = {FieldDef::text("Produits", 50), FieldDef::number("Prix", true)};
    p.rows.reset(2);
    p.rows.appendRow(row("Vieux", 1), rsOriginal);
    p.rows.appendRow(row("Neuf", 2), 0);
    ChangeHistory plain;
    plain.adopt(std::move(p));
    const DataPacket out = plain.packet();
    EXPECT_EQ(out.rows, (std::vector<Row>{row("Neuf", 2)}));
    EXPECT_EQ(out.rowStates, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(plain.release().rows.size(), 1u);
}

TEST(ChangeHistoryTest, EmptyingNothingStoresNothing)
{
    // Unlike the "empty" case above, there was no row to lose here, so the content does not count
    // as unwritten.
    ChangeHistory h;
    h.empty();
    EXPECT_FALSE(h.unwritten());
}

} // namespace
