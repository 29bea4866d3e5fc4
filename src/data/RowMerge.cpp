/*
 * Merges lists of rows by counting them, not by tracking identity: countRows tallies how often
 * each distinct row occurs in base, ours and theirs, a target function turns the tally into a
 * wanted count, and planTowards lists the indices to drop and add to reach it. Base takes part
 * only as fingerprints, so those computed from held rows and those from store slots have to agree.
 * The count maps key on pointers into the callers' vectors, which must not change while a plan is
 * being built.
 */
#include "RowMerge.h"

#include "ContentHash.h"
#include "RowStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace filbrac::data {

namespace {

// Equal numbers give equal bits: -0.0 is 0.0, and every NaN is one value, so
// that a row always finds itself.
std::uint64_t numberBits(double d)
{
    if (d == 0.0)
        return 0;
    if (std::isnan(d))
        return 0x7FF8000000000000ull;
    return std::bit_cast<std::uint64_t>(d);
}

// The same fingerprint whether a row is read from a table's slots or held as
// values: values are fed in by kind (RowStore's kinds are Value's indices).
class Fingerprinter {
public:
    void null() { mix(0); }
    void text(std::string_view bytes)
    {
        // The kind goes in ahead of the content, so an empty text, a null and the number 0 feed in
        // different sequences.
        mix(1);
        mix(contentHash(bytes));
        mix(bytes.size());
    }
    void number(double d)
    {
        mix(2);
        mix(numberBits(d));
    }
    std::uint64_t value() const { return m_state; }

private:
    void mix(std::uint64_t v)
    {
        // Each step starts from the last state, so the same values in another column order give
        // another result. The product carries differences only upwards, and the shift brings them
        // back into the low bits.
        m_state = (m_state ^ v) * 1099511628211ull;
        m_state ^= m_state >> 29;
    }
    std::uint64_t m_state = 14695981039346656037ull;
};

struct RowHash {
    std::size_t operator()(const Row* row) const { return static_cast<std::size_t>(rowFingerprint(*row)); }
};

// Keys are pointers, but two rows are one key when their contents match. Numbers go through
// numberBits as they do in RowHash: with a plain comparison a row holding NaN would not be found
// again, and planTowards would dereference end().
struct RowEqual {
    bool operator()(const Row* a, const Row* b) const
    {
        if (a->size() != b->size())
            return false;
        for (std::size_t i = 0; i < a->size(); ++i) {
            const Value& x = (*a)[i];
            const Value& y = (*b)[i];
            if (x.index() != y.index())
                return false;
            if (const auto* number = std::get_if<double>(&x)) {
                if (numberBits(*number) != numberBits(std::get<double>(y)))
                    return false;
            } else if (x != y) {
                return false;
            }
        }
        return true;
    }
};

struct Counts {
    int base = 0;
    int ours = 0;
    int theirs = 0;
    // A three-way merge: both sides' changes add up.
    int merged() const
    {
        // Deleted on both sides: the deletions overlap rather than add up.
        if (ours < base && theirs < base)
            return std::min(ours, theirs);
        // With base 1, ours 2 and theirs 2 this gives 3, both additions kept. The result is never
        // negative, as at least one side is not below base here.
        return theirs + ours - base;
    }
    // A copy's changes bring theirs to the copy's count, never past it.
    int copied() const
    {
        // With base 1, ours 3 and theirs 2 the result is 3, and a second run with theirs at 3
        // gives 3 again. With an empty base, every row the copy holds takes this branch.
        if (ours > base)
            return std::max(theirs, ours);
        if (ours < base)
            return std::min(theirs, ours);
        return theirs;
    }
};

using RowCounts = std::unordered_map<const Row*, Counts, RowHash, RowEqual>;

RowCounts countRows(const RowFingerprints& base, const std::vector<Row>& ours, const std::vector<Row>& theirs)
{
    RowCounts counts;
    counts.reserve(base.size() + ours.size() + theirs.size());
    for (const Row& row : ours)
        ++counts[&row].ours;
    for (const Row& row : theirs)
        ++counts[&row].theirs;
    // A base row that neither side holds any more is gone whatever its count.
    std::unordered_map<std::uint64_t, int> baseCounts;
    baseCounts.reserve(base.size());
    for (std::uint64_t print : base)
        ++baseCounts[print];
    for (auto& [row, c] : counts)
        if (auto found = baseCounts.find(rowFingerprint(*row)); found != baseCounts.end())
            c.base = found->second;
    return counts;
}

// What brings each kind of row of theirs to its `target` count.
template <class Target>
RowMergePlan planTowards(const RowCounts& counts, const std::vector<Row>& ours, const std::vector<Row>& theirs,
                         Target target)
{
    RowMergePlan plan;
    // Theirs keeps its first rows of a kind and loses the later ones; the
    // kind's extra rows come from the last of ours, the ones most likely new.
    std::unordered_map<const Row*, int, RowHash, RowEqual> seen;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        // countRows entered every row of both lists, so find always succeeds.
        const Counts& c = counts.find(&theirs[i])->second;
        if (++seen[&theirs[i]] > target(c))
            plan.dropped.push_back(i);
    }
    seen.clear();
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const Counts& c = counts.find(&ours[i])->second;
        // With either target, extra is at most c.ours. A kind with extra rows lost none above,
        // since its target exceeds theirs.
        const int extra = target(c) - c.theirs;
        // With three equal rows in ours and extra 1, the first two are passed over and the third
        // is added.
        if (extra > 0 && ++seen[&ours[i]] > c.ours - extra)
            plan.added.push_back(i);
    }
    return plan;
}

} // namespace

std::uint64_t rowFingerprint(const Row& row)
{
    Fingerprinter f;
    for (const Value& v : row) {
        if (const auto* text = std::get_if<std::string>(&v))
            f.text(*text);
        else if (const auto* number = std::get_if<double>(&v))
            f.number(*number);
        else
            f.null();
    }
    return f.value();
}

namespace {

ColumnMap everyColumn(const RowStore& store)
{
    ColumnMap columns(store.columns());
    for (std::size_t c = 0; c < columns.size(); ++c)
        columns[c] = c;
    return columns;
}

} // namespace

RowFingerprints visibleRowFingerprints(const RowStore& store)
{
    return visibleRowFingerprints(store, everyColumn(store));
}

RowFingerprints visibleRowFingerprints(const RowStore& store, const ColumnMap& columns)
{
    RowFingerprints prints;
    for (std::size_t s = 0; s < store.size(); ++s) {
        if (!isVisibleStatus(store.statuses()[s]))
            continue;
        Fingerprinter f;
        // kind() reports texts in the file's bytes and in the arena alike, so where a text lies
        // does not alter the print. Map entries are used unchecked and must be below
        // store.columns().
        for (std::size_t c : columns) {
            switch (store.kind(s, c)) {
            case RowStore::Text: f.text(store.text(s, c)); break;
            case RowStore::Number: f.number(store.number(s, c)); break;
            case RowStore::Null: f.null(); break;
            }
        }
        prints.push_back(f.value());
    }
    return prints;
}

std::vector<Row> visibleRows(const RowStore& store)
{
    std::vector<Row> rows;
    for (std::size_t s = 0; s < store.size(); ++s)
        if (isVisibleStatus(store.statuses()[s]))
            rows.push_back(store.row(s));
    return rows;
}

std::vector<Row> visibleRows(const RowStore& store, const ColumnMap& columns)
{
    std::vector<Row> rows;
    for (std::size_t s = 0; s < store.size(); ++s) {
        if (!isVisibleStatus(store.statuses()[s]))
            continue;
        Row& row = rows.emplace_back();
        row.reserve(columns.size());
        for (std::size_t c : columns)
            row.push_back(store.value(s, c));
    }
    return rows;
}

// Entry i is the slot of visibleRows(store)[i], as both use the same test and order, so an index
// from a plan over those rows leads back to its slot.
std::vector<int> visibleSlots(const RowStore& store)
{
    std::vector<int> slots;
    for (std::size_t s = 0; s < store.size(); ++s)
        if (isVisibleStatus(store.statuses()[s]))
            slots.push_back(static_cast<int>(s));
    return slots;
}

RowMergePlan planRowMerge(const RowFingerprints& base, const std::vector<Row>& ours, const std::vector<Row>& theirs)
{
    return planTowards(countRows(base, ours, theirs), ours, theirs, [](const Counts& c) { return c.merged(); });
}

RowMergePlan planCopyMerge(const RowFingerprints& base, const std::vector<Row>& copy, const std::vector<Row>& current)
{
    return planTowards(countRows(base, copy, current), copy, current, [](const Counts& c) { return c.copied(); });
}

std::vector<Row> mergeRows(const std::vector<Row>& base, const std::vector<Row>& ours, const std::vector<Row>& theirs)
{
    RowFingerprints basePrints;
    basePrints.reserve(base.size());
    for (const Row& row : base)
        basePrints.push_back(rowFingerprint(row));
    // For base A B, ours A D and theirs A B C, the plan drops index 1 of theirs and adds index 1
    // of ours, giving A C D.
    const RowMergePlan plan = planRowMerge(basePrints, ours, theirs);
    std::vector<Row> merged;
    merged.reserve(theirs.size() - plan.dropped.size() + plan.added.size());
    // One forward walk is enough because dropped is ascending and names no index twice.
    auto dropped = plan.dropped.begin();
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (dropped != plan.dropped.end() && *dropped == i) {
            ++dropped;
            continue;
        }
        merged.push_back(theirs[i]);
    }
    for (std::size_t i : plan.added)
        merged.push_back(ours[i]);
    return merged;
}

} // namespace filbrac::data
