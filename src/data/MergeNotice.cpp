/*
 * Writes the sentences that tell the user about rows changed on both sides, or changed on one and
 * deleted on the other, when the merge kept the changed versions. Rows are compared by fingerprint
 * and counted, since equal rows may occur several times. The path is: find the base rows gone from
 * both sides, recover their values, count what the plan keeps, then pair each gone row with at
 * most one new row per side. Notices come in the base's order.
 */
#include "MergeNotice.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace filbrac::data {

namespace {

using Counts = std::unordered_map<std::uint64_t, int>;

Counts countsOf(const std::vector<std::uint64_t>& prints)
{
    Counts counts;
    for (std::uint64_t print : prints)
        ++counts[print];
    return counts;
}

std::vector<std::uint64_t> printsOf(const std::vector<Row>& rows)
{
    std::vector<std::uint64_t> prints;
    prints.reserve(rows.size());
    for (const Row& row : rows)
        prints.push_back(rowFingerprint(row));
    return prints;
}

int countIn(const Counts& counts, std::uint64_t print)
{
    // Looks up without inserting, so the counts passed in stay as they are.
    const auto found = counts.find(print);
    return found == counts.end() ? 0 : found->second;
}

// The rows of a side that its base did not hold, by index, the last of
// equal rows first taken as the new ones.
std::vector<std::size_t> newRows(const std::vector<std::uint64_t>& prints, const Counts& base)
{
    Counts extra;
    for (std::uint64_t print : prints)
        ++extra[print];
    // May go below zero when the side holds fewer copies than the base; such a print then yields
    // no new row.
    for (auto& [print, count] : extra)
        count -= countIn(base, print);
    std::vector<std::size_t> added;
    // With one A in the base and A, B, A on the side, the walk from the end takes the last A and
    // then B, and leaves the first A as the old row. The reversal below gives indexes 1 and 2.
    for (std::size_t i = prints.size(); i-- > 0;) {
        int& left = extra[prints[i]];
        if (left > 0) {
            --left;
            added.push_back(i);
        }
    }
    std::reverse(added.begin(), added.end());
    return added;
}

std::vector<std::size_t> differingColumns(const Row& a, const Row& b)
{
    std::vector<std::size_t> columns;
    // Stops at the shorter row: columns that only one of them has are not reported as different.
    for (std::size_t c = 0; c < a.size() && c < b.size(); ++c)
        if (a[c] != b[c])
            columns.push_back(c);
    return columns;
}

// Which of a side's new rows, not taken yet, came from `old`: the one with
// its name and the fewest changes, else one changed in a single value.
std::optional<std::size_t> changedVersion(const Row& old, const std::vector<Row>& rows,
                                          const std::vector<std::size_t>& candidates, std::vector<bool>& taken,
                                          std::size_t nameColumn)
{
    std::optional<std::size_t> best;
    std::size_t bestChanges = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (taken[k])
            continue;
        const std::vector<std::size_t> changes = differingColumns(old, rows[candidates[k]]);
        const bool sameName = std::find(changes.begin(), changes.end(), nameColumn) == changes.end();
        // A candidate qualifies by an unchanged name or by a single changed value. Of those that
        // qualify the fewest changes win, and the earlier one on a tie.
        if ((sameName || changes.size() == 1) && (!best || changes.size() < bestChanges)) {
            best = k;
            bestChanges = changes.size();
        }
    }
    // Marked so that a second gone row cannot claim the same new row. The result is a position in
    // the candidates, not a row index.
    if (best)
        taken[*best] = true;
    return best;
}

std::string valuesText(const Row& row, const std::vector<std::size_t>& columns, const LineWords& words)
{
    std::string text;
    for (std::size_t c : columns) {
        if (!text.empty())
            text += " et ";
        // Column names are put in only when there are several values to tell apart.
        if (columns.size() > 1)
            text += words.fieldName(c) + ' ';
        text += words.shown(c, row[c]);
    }
    return text;
}

} // namespace

std::vector<std::string> mergeNotices(const RowFingerprints& base, const std::function<std::vector<Row>()>& known,
                                      const std::vector<Row>& ours, const std::vector<Row>& theirs,
                                      const RowMergePlan& plan, const LineWords& words)
{
    const std::vector<std::uint64_t> ourPrints = printsOf(ours);
    const std::vector<std::uint64_t> theirPrints = printsOf(theirs);
    // Rows both sides took away: deleted, or replaced by a changed version;
    // in the order the rows were in, for the same sentences on every run.
    struct Held {
        int base = 0;
        int ours = 0;
        int theirs = 0;
    };
    std::unordered_map<std::uint64_t, Held> held;
    held.reserve(base.size());
    for (std::uint64_t print : base)
        ++held[print].base;
    for (std::uint64_t print : ourPrints)
        if (const auto found = held.find(print); found != held.end())
            ++found->second.ours;
    for (std::uint64_t print : theirPrints)
        if (const auto found = held.find(print); found != held.end())
            ++found->second.theirs;
    std::vector<std::uint64_t> goneOnBoth;
    for (std::uint64_t print : base) {
        // A copy is gone only if neither side accounts for it. With two copies in the base and one
        // on each side, the first passes (2 > 1) and lowers the count, and the second does not (1
        // > 1), so one is listed.
        if (Held& h = held[print]; h.base > std::max(h.ours, h.theirs)) {
            --h.base;
            goneOnBoth.push_back(print);
        }
    }
    // Ends before any values are looked for, so the replaced versions are not read for a merge
    // without such rows.
    if (goneOnBoth.empty())
        return {};
    const Counts baseCounts = countsOf(base);
    const Counts theirCounts = countsOf(theirPrints);
    // Their values: a side may still hold an equal row, else the versions
    // replaced since (read only then, being the longest to go through).
    std::unordered_map<std::uint64_t, const Row*> values;
    for (std::uint64_t print : goneOnBoth)
        values.emplace(print, nullptr);
    // Counts distinct prints, not gone copies: equal rows share one entry and one lookup.
    std::size_t missing = values.size();
    const auto look = [&](std::uint64_t print, const Row& row) {
        const auto found = values.find(print);
        if (found != values.end() && !found->second) {
            // The first row found is kept. The pointer leads into the caller's rows or into the
            // list below, which is therefore declared outside its if so that it lives until the
            // notices are written.
            found->second = &row;
            --missing;
        }
    };
    for (std::size_t i = 0; i < ours.size(); ++i)
        look(ourPrints[i], ours[i]);
    for (std::size_t i = 0; i < theirs.size(); ++i)
        look(theirPrints[i], theirs[i]);
    std::vector<Row> replaced;
    if (missing > 0) {
        replaced = known();
        for (const Row& row : replaced)
            look(rowFingerprint(row), row);
    }

    // What the merge kept of each row.
    Counts kept = theirCounts;
    // The merged table is their rows without the dropped ones plus our added ones, so dropped
    // indexes go into their rows and added indexes into ours.
    for (std::size_t i : plan.dropped)
        --kept[theirPrints[i]];
    for (std::size_t i : plan.added)
        ++kept[ourPrints[i]];

    const std::vector<std::size_t> ourNew = newRows(ourPrints, baseCounts);
    const std::vector<std::size_t> theirNew = newRows(theirPrints, baseCounts);
    // Shared by all the gone rows of the loop, one flag for each new row of a side.
    std::vector<bool> ourTaken(ourNew.size()), theirTaken(theirNew.size());
    std::vector<std::string> notices;
    for (std::uint64_t print : goneOnBoth) {
        const auto found = values.find(print);
        if (!found->second)
            continue;   // its values are known nowhere any more
        const Row& old = *found->second;
        // Both sides are searched before any case is chosen, so a match is marked taken even when
        // no notice follows.
        const auto mine = changedVersion(old, ours, ourNew, ourTaken, words.nameColumn);
        const auto other = changedVersion(old, theirs, theirNew, theirTaken, words.nameColumn);
        const std::string name = words.shown(words.nameColumn, old[words.nameColumn]) + " : ";
        if (mine && other) {
            const Row& o = ours[ourNew[*mine]];
            const Row& t = theirs[theirNew[*other]];
            const std::uint64_t op = ourPrints[ourNew[*mine]];
            const std::uint64_t tp = theirPrints[theirNew[*other]];
            // When both sides made the same change the two versions have one print, and a single
            // kept copy would satisfy both tests; two copies are needed to say that both lines
            // stayed.
            const bool bothKept = op == tp ? kept[op] >= 2 : kept[op] >= 1 && kept[tp] >= 1;
            if (!bothKept)
                continue;
            // The two new versions are compared with each other, not with the old row, so a value
            // that both sides changed alike is not mentioned.
            const std::vector<std::size_t> columns = differingColumns(o, t);
            if (columns.empty())
                notices.push_back(name + "la m\u00eame modification sur les deux ordinateurs ; les deux lignes sont gard\u00e9es.");
            else
                notices.push_back(name + valuesText(o, columns, words) + " sur cet ordinateur, " + valuesText(t, columns, words)
                                  + " sur l'autre ; les deux lignes sont gard\u00e9es.");
        } else if (mine && kept[ourPrints[ourNew[*mine]]] >= 1) {
            // Reached only when the other side has no matching new row, which is then told as a
            // deletion. If the merge did not keep our version, nothing is said.
            notices.push_back(name + "modifi\u00e9e sur cet ordinateur, supprim\u00e9e sur l'autre ; la ligne modifi\u00e9e est gard\u00e9e.");
        } else if (other && kept[theirPrints[theirNew[*other]]] >= 1) {
            notices.push_back(name + "supprim\u00e9e sur cet ordinateur, modifi\u00e9e sur l'autre ; la ligne modifi\u00e9e est gard\u00e9e.");
        }
    }
    return notices;
}

} // namespace filbrac::data
