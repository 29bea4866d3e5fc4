// The three-way merge of rows: each side's additions, changes and deletions,
// both sides on one row, equal rows counted, an emptied list.
#include "RowMerge.h"
#include "RowStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace filbrac::data;

namespace {

// A list line: a product and its quantity.
Row line(const std::string& product, double qty = 1) { return Row{product, qty}; }

using Rows = std::vector<Row>;

struct MergeCase {
    const char* name;
    Rows base, ours, theirs, merged;
};

class RowMergeCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(RowMergeCases, MergesInTheirsOrderThenOurAdditions)
{
    const MergeCase& c = GetParam();
    EXPECT_EQ(mergeRows(c.base, c.ours, c.theirs), c.merged);
}

const Row kPain = line("Pain");
const Row kLait = line("Lait");
const Row kOeufs = line("Oeufs");
const Row kBeurre = line("Beurre");

INSTANTIATE_TEST_SUITE_P(
    Sides, RowMergeCases,
    ::testing::Values(
        MergeCase{"nothing_changed", {kPain, kLait}, {kPain, kLait}, {kPain, kLait}, {kPain, kLait}},
        MergeCase{"we_added", {kPain}, {kPain, kLait}, {kPain}, {kPain, kLait}},
        MergeCase{"they_added", {kPain}, {kPain}, {kPain, kLait}, {kPain, kLait}},
        // The story of two computers: each adds its own line, both stay.
        MergeCase{"each_side_added", {kPain}, {kPain, kOeufs}, {kPain, kLait}, {kPain, kLait, kOeufs}},
        MergeCase{"we_deleted", {kPain, kLait}, {kLait}, {kPain, kLait}, {kLait}},
        MergeCase{"they_deleted", {kPain, kLait}, {kPain, kLait}, {kLait}, {kLait}},
        MergeCase{"both_deleted_the_same", {kPain, kLait}, {kLait}, {kLait}, {kLait}},
        MergeCase{"we_deleted_they_added", {kPain, kLait}, {kLait}, {kPain, kLait, kOeufs}, {kLait, kOeufs}},
        MergeCase{"we_changed", {kPain, kLait}, {kPain, line("Lait", 2)}, {kPain, kLait, kOeufs},
                  {kPain, kOeufs, line("Lait", 2)}},
        MergeCase{"they_changed", {kPain, kLait}, {kPain, kLait, kOeufs}, {kPain, line("Lait", 3)},
                  {kPain, line("Lait", 3), kOeufs}},
        // Changed on both sides: both new versions stay, the old one goes.
        MergeCase{"both_changed_one_row", {kPain, kLait}, {kPain, line("Lait", 2)}, {kPain, line("Lait", 3)},
                  {kPain, line("Lait", 3), line("Lait", 2)}},
        MergeCase{"we_changed_they_deleted", {kPain, kLait}, {kPain, line("Lait", 2)}, {kPain}, {kPain, line("Lait", 2)}},
        MergeCase{"both_added_the_same", {kPain}, {kPain, kLait}, {kPain, kLait}, {kPain, kLait, kLait}},
        // Equal rows are counted: a second equal line is a line of its own.
        MergeCase{"we_added_a_second_equal_line", {kPain}, {kPain, kPain}, {kPain, kLait}, {kPain, kLait, kPain}},
        MergeCase{"they_deleted_one_of_two_equal", {kPain, kPain, kLait}, {kPain, kPain, kLait}, {kPain, kLait},
                  {kPain, kLait}},
        MergeCase{"each_deleted_one_of_three_equal", {kPain, kPain, kPain}, {kPain, kPain}, {kPain, kPain},
                  {kPain, kPain}},
        MergeCase{"equal_lines_kept_when_nothing_changed", {kPain, kPain}, {kPain, kPain}, {kPain, kPain, kLait},
                  {kPain, kPain, kLait}},
        // We emptied the list: the lines they added since remain.
        MergeCase{"we_emptied", {kPain, kLait}, {}, {kPain, kLait, kOeufs}, {kOeufs}},
        MergeCase{"they_emptied", {kPain, kLait}, {kPain, kLait, kBeurre}, {}, {kBeurre}},
        MergeCase{"empty_base", {}, {kPain}, {kLait}, {kLait, kPain}},
        MergeCase{"nulls_and_numbers", {Row{std::monostate{}, 0.0}}, {Row{std::monostate{}, -0.0}, kPain},
                  {Row{std::monostate{}, 0.0}}, {Row{std::monostate{}, 0.0}, kPain}}),
    [](const ::testing::TestParamInfo<MergeCase>& param) { return std::string(param.param.name); });

// A copy of a file (recovery or conflict copy) against the rows held now.
struct CopyCase {
    const char* name;
    Rows base, copy, current, merged;
};

class CopyMergeCases : public ::testing::TestWithParam<CopyCase> {};

std::vector<Row> applied(const RowMergePlan& plan, const Rows& copy, const Rows& current)
{
    Rows merged;
    for (std::size_t i = 0; i < current.size(); ++i)
        if (std::find(plan.dropped.begin(), plan.dropped.end(), i) == plan.dropped.end())
            merged.push_back(current[i]);
    for (std::size_t i : plan.added)
        merged.push_back(copy[i]);
    return merged;
}

RowFingerprints prints(const Rows& rows)
{
    RowFingerprints out;
    for (const Row& row : rows)
        out.push_back(rowFingerprint(row));
    return out;
}

// Each case is taken twice: the second time, by this computer or the
// other, changes nothing.
TEST_P(CopyMergeCases, TakesTheCopysChangesOnceWhoeverTakesItAgain)
{
    const CopyCase& c = GetParam();
    const Rows once = applied(planCopyMerge(prints(c.base), c.copy, c.current), c.copy, c.current);
    EXPECT_EQ(once, c.merged);
    EXPECT_FALSE(planCopyMerge(prints(c.base), c.copy, once).changesTheirs());
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyMergeCases,
    ::testing::Values(
        // Two computers added a line each within milliseconds: each once.
        CopyCase{"each_side_added", {kPain}, {kPain, kOeufs}, {kPain, kLait}, {kPain, kLait, kOeufs}},
        // One line changed to 5 here and to 7 there: both, the old one gone.
        CopyCase{"same_line_changed", {kPain, kLait}, {kPain, line("Lait", 5)}, {kPain, line("Lait", 7)},
                 {kPain, line("Lait", 7), line("Lait", 5)}},
        CopyCase{"copy_deleted", {kPain, kLait}, {kLait}, {kPain, kLait, kBeurre}, {kLait, kBeurre}},
        CopyCase{"copy_emptied", {kPain, kLait}, {}, {kPain, kLait, kBeurre}, {kBeurre}},
        // The old version of a line changed since is not brought back.
        CopyCase{"no_old_version_back", {kPain, kLait}, {kPain, kLait, kOeufs}, {kPain, line("Lait", 6)},
                 {kPain, line("Lait", 6), kOeufs}},
        CopyCase{"already_taken", {kPain}, {kPain, kOeufs}, {kPain, kLait, kOeufs}, {kPain, kLait, kOeufs}},
        // No base known: the copy's rows that are missing, equal rows counted.
        CopyCase{"no_base", {}, {kPain, kPain, kLait}, {kPain, kBeurre}, {kPain, kBeurre, kPain, kLait}},
        CopyCase{"nothing_changed", {kPain}, {kPain}, {kPain, kLait}, {kPain, kLait}}),
    [](const ::testing::TestParamInfo<CopyCase>& param) { return std::string(param.param.name); });

TEST(RowMerge, PlanNamesTheRowsDroppedAndAdded)
{
    const RowFingerprints base{rowFingerprint(kPain), rowFingerprint(kLait)};
    const RowMergePlan plan = planRowMerge(base, {kLait, kOeufs}, {kBeurre, kPain, kLait});
    EXPECT_EQ(plan.dropped, (std::vector<std::size_t>{1}));
    EXPECT_EQ(plan.added, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(plan.changesTheirs());
    EXPECT_FALSE(planRowMerge({rowFingerprint(kPain)}, {kPain}, {kLait}).changesTheirs());
}

TEST(RowMerge, RowWithNotANumberFindsItself)
{
    const Row odd{std::string("Pain"), std::nan("")};
    EXPECT_EQ(mergeRows({odd}, {odd, kLait}, {odd}).size(), 2u);
}

// A table keeps its base as fingerprints of its slots: they must match the
// fingerprints of the same rows held as values, or every row would look new.
TEST(RowMerge, SlotFingerprintsMatchRowFingerprints)
{
    const Rows rows{kPain, Row{std::monostate{}, -0.0}, Row{std::string("L\xe9gumes"), 2.5}, Row{std::string(), 0.0}};
    RowStore store(2);
    for (const Row& row : rows)
        store.appendRow(row, 0);
    store.appendRow(kLait, rsDeleted);
    RowFingerprints expected;
    for (const Row& row : rows)
        expected.push_back(rowFingerprint(row));
    EXPECT_EQ(visibleRowFingerprints(store), expected);
    EXPECT_EQ(visibleRows(store), rows);
    EXPECT_NE(rowFingerprint(Row{std::string("1")}), rowFingerprint(Row{1.0}));
    EXPECT_NE(rowFingerprint(Row{std::monostate{}}), rowFingerprint(Row{std::string()}));
}

} // namespace
